// The navigation mesh and the crowd on small worlds whose answers are known.

#include "engine/nav/navigation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace village {
namespace {

// A 20 x 20 m floor with a 6 m block in the middle (2 m high, its top walkable), and a
// walled-in yard in one corner.
NavGeometry yardWorld() {
    NavGeometry g;
    g.groundMin = {-10, 0, -10};
    g.groundMax = {10, 0, 10};
    g.solids.push_back({{0, 1, 0}, {3, 1, 3}, 0});
    // The yard: x and z 3.5..9.5, walls 0.3 thick and 2 m high.
    g.solids.push_back({{6.5, 1, 3.5}, {3.2, 1, 0.15}, 0});
    g.solids.push_back({{6.5, 1, 9.5}, {3.2, 1, 0.15}, 0});
    g.solids.push_back({{3.5, 1, 6.5}, {0.15, 1, 3.2}, 0});
    g.solids.push_back({{9.5, 1, 6.5}, {0.15, 1, 3.2}, 0});
    return g;
}

TEST(NavMesh, FloorWithoutSolidsIsWalkableEverywhereButItsRim) {
    NavGeometry g;
    g.groundMin = {-5, 0, -5};
    g.groundMax = {5, 0, 5};
    NavMesh mesh(g, {});
    EXPECT_GT(mesh.polygonCount(), 0);
    const auto p = mesh.nearest({1, 0, 1}, {0.1, 1, 0.1});
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, 1, 1e-3);
    EXPECT_NEAR(p->z, 1, 1e-3);
    EXPECT_NEAR(p->y, 0, 0.3);
}

struct Probe {
    const char* where;
    Vec3 point;
    bool onMesh;
};

class NavMeshProbe : public ::testing::TestWithParam<Probe> {};

TEST_P(NavMeshProbe, NearestFindsTheMeshOnlyWhereAnAgentCanStand) {
    static const NavMesh mesh(yardWorld(), {});
    EXPECT_EQ(mesh.nearest(GetParam().point, {0.1, 0.5, 0.1}).has_value(), GetParam().onMesh);
}

INSTANTIATE_TEST_SUITE_P(
    Points, NavMeshProbe,
    ::testing::Values(
        Probe{"openFloor", {-6, 0, -6}, true}, Probe{"insideTheBlock", {0, 0, 0}, false},
        // The agent keeps at least its radius, 0.4 m, off every wall.
        Probe{"hardAgainstTheBlock", {3.1, 0, 0}, false},
        Probe{"clearOfTheBlock", {4.2, 0, 0}, true}, Probe{"onTheBlock", {0, 2, 0}, true},
        Probe{"insideTheYard", {6.5, 0, 6.5}, true}, Probe{"outsideTheFloor", {15, 0, 0}, false}),
    [](const auto& p) { return std::string(p.param.where); });

TEST(NavMesh, TopsOfSolidsAreWalkable) {
    // Faces wound the wrong way would give no mesh at all: a wide low platform's top holds a
    // point of it.
    NavGeometry g;
    g.ground = false;
    g.solids.push_back({{0, 0.5, 0}, {3, 0.5, 3}, 0.3});
    NavMesh mesh(g, {});
    const auto p = mesh.nearest({0, 1, 0}, {0.2, 0.5, 0.2});
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->y, 1, 0.3);
}

TEST(NavMesh, NothingToWalkOnIsAnError) {
    NavGeometry g;
    g.ground = false;
    EXPECT_THROW(NavMesh(g, {}), std::runtime_error);
}

class Crowd : public ::testing::Test {
protected:
    NavMesh mesh{yardWorld(), {}};
    NavCrowd crowd{mesh};
    NavAgentId add(Vec3 at) {
        auto id = crowd.add(at, {});
        EXPECT_TRUE(id);
        return id.value_or(0);
    }
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 50); ++i) crowd.update(0.02);
    }
};

TEST_F(Crowd, AgentWalksAroundTheBlockToItsDestination) {
    const NavAgentId a = add({-6, 0, 0});
    EXPECT_TRUE(std::isnan(crowd.remainingDistance(a))); // no destination yet
    crowd.setDestination(a, {6, 0, 0});
    EXPECT_TRUE(std::isnan(crowd.remainingDistance(a))); // not planned before the next update
    crowd.update(0.02);
    const double first = crowd.remainingDistance(a);
    // Round the block, so longer than the straight 12 m.
    EXPECT_GT(first, 12.2);
    EXPECT_LT(first, 17);
    run(3);
    EXPECT_LT(crowd.remainingDistance(a), first - 4);
    run(10);
    EXPECT_LT(crowd.remainingDistance(a), 0.3);
    EXPECT_NEAR(crowd.position(a).x, 6, 0.3);
    EXPECT_NEAR(crowd.position(a).z, 0, 0.3);
}

TEST_F(Crowd, SameDestinationAgainKeepsThePath) {
    const NavAgentId a = add({-6, 0, 0});
    crowd.setDestination(a, {-6, 0, 6});
    crowd.update(0.02);
    const double d = crowd.remainingDistance(a);
    ASSERT_FALSE(std::isnan(d));
    crowd.setDestination(a, {-6, 0, 6});
    EXPECT_EQ(crowd.remainingDistance(a), d);
    crowd.setDestination(a, {-6, 0, -6});
    EXPECT_TRUE(std::isnan(crowd.remainingDistance(a)));
}

// The quick answer to "arrived?" is the measured one at every step of a walk round the block,
// for thresholds far off, around the distance left, and right at it; and false while no
// complete path is known.
TEST_F(Crowd, WithinAgreesWithTheDistanceLeftAtEveryStep) {
    const NavAgentId a = add({-6, 0, 0});
    EXPECT_FALSE(crowd.within(a, 1e9)); // no destination
    crowd.setDestination(a, {6, 0, 0});
    EXPECT_FALSE(crowd.within(a, 1e9)); // not planned yet
    for (int i = 0; i < 13 * 50; ++i) {
        crowd.update(0.02);
        const double left = crowd.remainingDistance(a);
        ASSERT_FALSE(std::isnan(left));
        for (const double m : {0.0, 0.5, 2.0, left - 1e-4, left, std::nextafter(left, 0.0),
                               left + 1e-4, left * 0.9, 100.0}) {
            ASSERT_EQ(crowd.within(a, m), left <= m) << "step " << i << ", " << m << " m";
        }
    }
    EXPECT_TRUE(crowd.within(a, 0.5));      // arrived
    crowd.setDestination(a, {6.5, 0, 6.5}); // the walled-in yard: the agent stands
    run(1);
    EXPECT_FALSE(crowd.within(a, 1e9));
}

struct Unreachable {
    const char* name;
    Vec3 target;
};

class CrowdUnreachable : public Crowd, public ::testing::WithParamInterface<Unreachable> {};

TEST_P(CrowdUnreachable, AgentStandsAndItsDistanceStaysNotANumber) {
    const NavAgentId a = add({-6, 0, -6});
    const Vec3 start = crowd.position(a);
    crowd.setDestination(a, GetParam().target);
    run(5);
    EXPECT_TRUE(std::isnan(crowd.remainingDistance(a)));
    EXPECT_LT(distance(crowd.position(a), start), 0.05);
    // A reachable destination afterwards is walked to.
    crowd.setDestination(a, {-6, 0, 6});
    run(8);
    EXPECT_LT(crowd.remainingDistance(a), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Targets, CrowdUnreachable,
                         ::testing::Values(Unreachable{"walledInYard", {6.5, 0, 6.5}},
                                           Unreachable{"insideTheBlock", {0, 0, 0}},
                                           Unreachable{"offTheFloor", {30, 0, 30}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Crowd, SameRunGivesTheSamePositionsBitForBit) {
    auto walk = [](NavCrowd& c) {
        auto id = c.add({-6, 0, 0}, {});
        c.setDestination(*id, {6, 0, 3});
        for (int i = 0; i < 300; ++i) c.update(0.02);
        return c.position(*id);
    };
    NavCrowd other(mesh);
    const Vec3 a = walk(crowd), b = walk(other);
    EXPECT_EQ(a, b);
}

} // namespace
} // namespace village
