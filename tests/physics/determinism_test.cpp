// Two worlds built the same way and fed the same inputs stay identical bit for bit.

#include "physics_fixture.h"

#include <cstring>

namespace village::test {
namespace {

struct Trace {
    std::vector<double> positions;
    std::vector<OverlapEvent> events;
};

// A few houses, fences, a low step, place volumes and the carried front trigger.
struct Village {
    PhysicsWorld world;
    BodyId front = kNoBody;

    // With `field`, that many more static boxes and volumes stand in a field far away.
    explicit Village(int field = 0) {
        world.addGround(0);
        for (int i = 0; i < 8; ++i) {
            const double a = i * kPi / 4;
            world.addCollider(ShapeDesc::box({1.5, 1.5, 1.0}),
                              {8 * std::sin(a), 1.5, 8 * std::cos(a)}, a);
            world.addVolume(ShapeDesc::box({1, 1, 1}), {5 * std::sin(a), 1, 5 * std::cos(a)});
        }
        world.addCollider(ShapeDesc::box({2, 0.15, 2}), {0, 0.15, 3});
        world.addCollider(ShapeDesc::cylinder(0.4, 2), {-2, 1, -2});
        world.addVolume(ShapeDesc::sphere(1.5), {0, 1, 0});
        world.addPlayer(kRadius, kHeight, {0, 0, -1});
        front =
            world.addVolume(ShapeDesc::sphere(0.3), world.motor().frontPoint(0.8), 0,
                            {.carried = true, .detectsPlayer = false, .detectsColliders = true});
        for (int i = 0; i < field; ++i) {
            const Vec3 at{200.0 + (i % 60) * 3, 1, -90.0 + (i / 60) * 3};
            if (i % 2)
                world.addVolume(ShapeDesc::box({0.5, 1, 0.5}), at);
            else
                world.addCollider(ShapeDesc::box({0.5, 1, 0.5}), at);
        }
    }

    void step(int i, Trace& trace) {
        FirstPersonMotor& m = world.motor();
        m.setYaw(0.013 * i);
        m.setMoveInput(0.6 + 0.4 * std::sin(i * 0.05), std::cos(i * 0.031) * 0.3, i % 200 > 150);
        if (i % 90 == 45) m.requestJump();
        m.setStopMove(i % 300 > 270);
        world.setTransform(front, m.frontPoint(0.8), m.yaw());
        world.step();
        const Vec3 p = m.position();
        trace.positions.insert(trace.positions.end(), {p.x, p.y, p.z});
        trace.events.insert(trace.events.end(), world.events().begin(), world.events().end());
    }
};

TEST(Determinism, SameBuildAndInputsGiveIdenticalRuns) {
    Village a, b; // both alive at once, stepped in turn
    Trace ta, tb;
    for (int i = 0; i < 1500; ++i) {
        a.step(i, ta);
        b.step(i, tb);
    }
    ASSERT_EQ(ta.positions.size(), tb.positions.size());
    EXPECT_EQ(
        std::memcmp(ta.positions.data(), tb.positions.data(), ta.positions.size() * sizeof(double)),
        0);
    EXPECT_EQ(ta.events, tb.events);
    EXPECT_GT(ta.events.size(), 10u); // the walk really went through volumes

    Village c; // built later, after others have run
    Trace tc;
    for (int i = 0; i < 1500; ++i) c.step(i, tc);
    EXPECT_EQ(ta.positions, tc.positions);
    EXPECT_EQ(ta.events, tc.events);
}

// Bodies that sleep far away change nothing of the walk, bit for bit, however many there are.
TEST(Determinism, FarStaticBodiesChangeNothing) {
    Village alone, crowded(4000);
    Trace ta, tc;
    for (int i = 0; i < 1500; ++i) {
        alone.step(i, ta);
        crowded.step(i, tc);
    }
    EXPECT_EQ(ta.positions, tc.positions);
    EXPECT_EQ(ta.events, tc.events);
}

// The field's last bodies, added after everything else, still meet the player where they are.
TEST(Determinism, LastOfManyStaticBodiesStillMeetThePlayer) {
    Village v(4000);
    Trace t;
    for (int i = 0; i < 10; ++i) v.step(i, t);
    FirstPersonMotor& m = v.world.motor();
    m.setMoveInput(0, 0, false);
    // The last volume stands at (317, 1, 108), the last collider 3 m west of it.
    m.teleport({317, 0, 108}, kPi / 2);
    v.world.step();
    bool entered = false;
    for (const OverlapEvent& e : v.world.events())
        entered |= e.entered && e.other == m.body() && v.world.position(e.volume).x == 317;
    EXPECT_TRUE(entered);
    m.teleport({315.5, 0, 108}, -kPi / 2);
    m.setMoveInput(1, 0, false); // west, into the collider's face at x = 314.5
    for (int i = 0; i < 50; ++i) v.world.step();
    EXPECT_GT(m.position().x, 314.8);
    EXPECT_LT(m.position().x, 315);
}

} // namespace
} // namespace village::test
