// The first-person motor: walking and running, walls, steps, jumping, the movement lock.

#include "physics_fixture.h"

#include <cmath>
#include <ostream>
#include <stdexcept>

namespace village::test {
namespace {

// Drives the player's motor through a physics world and checks where the body ends up. Tests set
// yaw, move input, jump requests or the movement lock on the motor, and these turn into motion
// only when the world takes its fixed 0.02 s steps; position, velocity and the grounded and
// jumping flags are then read back. Each test starts with a player already standing at rest, so
// displacements are measured from a settled position. Parameterised fixtures derive from this one
// to repeat a scenario over directions, step heights and ways of losing the floor.
class MotorTest : public PhysicsTest {
protected:
    // Declared before the motor reference because members initialise in declaration order, and the
    // player must exist before its motor is fetched.
    BodyId player = addPlayer();
    FirstPersonMotor& motor = world.motor();

    void SetUp() override { run(0.1); } // settle on the floor
};

// Yaw is in radians, with 0 facing +z and pi/2 facing +x. The expected displacement's y is not
// read; the test demands a level walk itself.
struct WalkCase {
    const char* name;
    double yaw, forward, strafe;
    bool running;
    Vec3 perSecond;
    // GoogleTest finds this by argument-dependent lookup and prints the case name instead of raw
    // bytes.
    friend void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }
};

class WalkTest : public MotorTest, public ::testing::WithParamInterface<WalkCase> {};

// Running for exactly one second makes the displacement equal to the velocity, so it compares
// directly with the expected metres per second.
TEST_P(WalkTest, MovesAtItsSpeedInTheFacedFrame) {
    const WalkCase& c = GetParam();
    motor.setYaw(c.yaw);
    motor.setMoveInput(c.forward, c.strafe, c.running);
    const Vec3 start = motor.position();
    run(1);
    const Vec3 moved = motor.position() - start;
    EXPECT_NEAR(moved.x, c.perSecond.x, 0.05);
    EXPECT_NEAR(moved.y, 0, 0.01);
    EXPECT_NEAR(moved.z, c.perSecond.z, 0.05);
    EXPECT_TRUE(motor.grounded());
    EXPECT_FALSE(motor.jumping());

    // Letting go stops the body on the spot.
    motor.setMoveInput(0, 0, false);
    // Two steps are allowed for coming to rest before the reference position is taken; after that,
    // drift must stay within a millimetre.
    run(0.04);
    const Vec3 stopped = motor.position();
    run(0.5);
    EXPECT_NEAR(distance(motor.position(), stopped), 0, 1e-3);
}

// Inputs (1, 1) have length 1.41 and would give 5.66 m/s if used as they are. Limited to length 1,
// each axis gets 4 / 1.41 = 2.83 m/s.
constexpr double kDiag = 4 / std::numbers::sqrt2;

INSTANTIATE_TEST_SUITE_P(
    Inputs, WalkTest,
    ::testing::Values(WalkCase{"forward", 0, 1, 0, false, {0, 0, 4}},
                      WalkCase{"backward", 0, -1, 0, false, {0, 0, -4}},
                      WalkCase{"strafeRight", 0, 0, 1, false, {4, 0, 0}},
                      WalkCase{"facingPlusX", kPi / 2, 1, 0, false, {4, 0, 0}},
                      WalkCase{"facingMinusZ", kPi, 0.5, 0, false, {0, 0, -2}},
                      WalkCase{"running", 0, 1, 0, true, {0, 0, 8}},
                      WalkCase{"diagonalNotFaster", 0, 1, 1, false, {kDiag, 0, kDiag}},
                      WalkCase{"axisClamped", 0, 3, 0, false, {0, 0, 4}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Unblocked, two seconds of running at 8 m/s would cover 16 m, so stopping one radius short of the
// face shows that the wall held at full speed.
TEST_F(MotorTest, WallStopsTheBody) {
    world.addCollider(ShapeDesc::box({3, 1.5, 0.1}), {0, 1.5, 3}); // face at z = 2.9
    motor.setMoveInput(1, 0, true);
    run(2);
    EXPECT_NEAR(motor.position().z, 2.9 - kRadius, 0.03);
    EXPECT_NEAR(motor.position().y, 0, 0.02);
}

TEST_F(MotorTest, WalkingIntoAWallAtAnAngleSlidesAlongIt) {
    world.addCollider(ShapeDesc::box({30, 1.5, 0.1}), {0, 1.5, 3});
    motor.setYaw(kPi / 4);
    motor.setMoveInput(1, 0, false);
    run(2);
    // 0.9 s to reach the wall, then the along-wall part of the speed (2.83 m/s) is kept.
    EXPECT_NEAR(motor.position().z, 2.9 - kRadius, 0.03);
    // Two seconds at 2.83 m/s along x is 5.66 m; a body that stuck where it touched would stay
    // near x = 2.55.
    EXPECT_GT(motor.position().x, 5.2);
}

// If the yaw were ignored, the box would span x = 0 to 6 and the body would start inside it;
// turned, its near face is at x = 2.9.
TEST_F(MotorTest, TurnedWallStillBlocks) {
    // A box yawed 90 degrees: its long side now runs along z, facing the body walking +x.
    world.addCollider(ShapeDesc::box({3, 1.5, 0.1}), {3, 1.5, 0}, kPi / 2);
    motor.setYaw(kPi / 2);
    motor.setMoveInput(1, 0, false);
    run(2);
    EXPECT_NEAR(motor.position().x, 2.9 - kRadius, 0.03);
}

struct StepCase {
    double height;
    bool climbed;
    friend void PrintTo(const StepCase& c, std::ostream* os) { *os << c.height << " m"; }
};

class StepTest : public MotorTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepTest, LowEdgesAreWalkedUpHighOnesBlock) {
    const double h = GetParam().height;
    // Half extent and centre height are both h / 2, so the box rests on the floor with its top at
    // exactly h.
    world.addCollider(ShapeDesc::box({3, h / 2, 4}), {0, h / 2, 6}); // from z = 2 to 10
    motor.setMoveInput(1, 0, false);
    run(2);
    if (GetParam().climbed) {
        EXPECT_NEAR(motor.position().y, h, 0.02);
        // Two seconds at 4 m/s is at most 8 m, which keeps the body on top, short of the far edge
        // at z = 10.
        EXPECT_GT(motor.position().z, 4.5);
        EXPECT_TRUE(motor.grounded());
    } else {
        EXPECT_NEAR(motor.position().y, 0, 0.02);
        EXPECT_NEAR(motor.position().z, 2 - kRadius, 0.03);
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, StepTest,
                         ::testing::Values(StepCase{0.1, true}, StepCase{0.2, true},
                                           StepCase{0.3, true}, StepCase{0.45, false},
                                           StepCase{1.0, false}),
                         [](const auto& tp) {
                             // Test names may not contain a decimal point, hence centimetres: 0.45
                             // becomes cm45. Rounding avoids losing one to a product just below
                             // the whole number.
                             return "cm" + std::to_string(std::lround(tp.param.height * 100));
                         });

TEST_F(MotorTest, JumpIsSetWhenAppliedAndClearedOnLanding) {
    motor.requestJump();
    EXPECT_TRUE(motor.jumpLatched());
    world.step();
    EXPECT_TRUE(motor.jumping());
    EXPECT_FALSE(motor.jumpLatched());
    // Takeoff is at 5 m/s, and one step of gravity takes off about 0.2, leaving roughly 4.8.
    EXPECT_GT(motor.velocity().y, 4.5);

    double top = 0;
    bool leftGround = false;
    // The flight lasts 2 * 5 / 9.81 = 1.02 s with its top at 0.51 s, so 0.6 s passes the top while
    // still airborne. The further 0.6 s below then covers the landing.
    for (int i = 0; i < stepsFor(0.6); ++i) {
        world.step();
        top = std::max(top, motor.position().y);
        leftGround = leftGround || !motor.grounded();
        EXPECT_TRUE(motor.jumping());
        if (i == stepsFor(0.3)) motor.requestJump(); // in the air: used up, not kept
    }
    EXPECT_TRUE(leftGround);
    EXPECT_NEAR(top, 5.0 * 5.0 / (2 * 9.81), 0.05);

    run(0.6);
    EXPECT_FALSE(motor.jumping());
    EXPECT_TRUE(motor.grounded());
    EXPECT_NEAR(motor.position().y, 0, 0.02);
    run(0.5); // the request made in the air did not fire on landing
    EXPECT_NEAR(motor.position().y, 0, 0.02);
}

TEST_F(MotorTest, JumpCarriesTheWalkButNotAirSteering) {
    motor.setMoveInput(1, 0, false);
    run(0.5);
    motor.requestJump();
    // The jump has to be applied while the forward input is still set; only then does the later
    // sideways input count as air steering.
    world.step();
    motor.setMoveInput(0, 1, false); // steering sideways in the air does nothing
    run(0.5);
    EXPECT_TRUE(motor.jumping());
    EXPECT_NEAR(motor.velocity().z, 4, 0.01);
    EXPECT_NEAR(motor.velocity().x, 0, 0.01);
}

TEST_F(MotorTest, StopMoveFreezesMovementAndHoldsTheJump) {
    motor.setMoveInput(1, 0, true);
    run(0.5);
    motor.setStopMove(true);
    run(0.7); // a run in progress comes to rest
    // Taken only once the run has died out, otherwise the remaining slide would count as movement
    // under the lock.
    const Vec3 held = motor.position();
    motor.requestJump();
    motor.setMoveInput(1, 1, true);
    run(1);
    EXPECT_NEAR(distance(motor.position(), held), 0, 1e-3);
    EXPECT_FALSE(motor.jumping());
    EXPECT_TRUE(motor.jumpLatched());

    // Looking around is never locked.
    motor.setYaw(kPi / 2);
    // No step lies between setting and reading, so yaw reaches the body at once, and exactly.
    EXPECT_EQ(world.yaw(player), kPi / 2);

    // Released, the first fixed update applies what was latched and walks the new way.
    motor.setStopMove(false);
    world.step();
    EXPECT_TRUE(motor.jumping());
    EXPECT_GT(motor.velocity().y, 4.5);
}

// The lock covers walking and jumping, not falling: 3 m takes about 0.78 s, well within the time
// run.
TEST_F(MotorTest, GravityStillActsWhileStopped) {
    motor.setStopMove(true);
    motor.teleport({0, 3, 0}, 0);
    run(1.5);
    EXPECT_NEAR(motor.position().y, 0, 0.02);
}

TEST_F(MotorTest, GroundCheckIgnoresTriggerVolumes) {
    // With the real floor 50 m down, the volume's top at y = 0 is the only thing underfoot. The
    // jump is requested in the air, so it must not start, and 0.3 s of free fall gives about -2.9
    // m/s.
    world.setTransform(ground, {0, -50, 0}, 0);
    world.addVolume(ShapeDesc::box({5, 0.5, 5}), {0, -0.5, 0});
    motor.teleport({0, 0, 0}, 0);
    motor.requestJump();
    run(0.3);
    EXPECT_FALSE(motor.grounded());
    EXPECT_FALSE(motor.jumping());
    EXPECT_LT(motor.velocity().y, -2.5);
}

// Standing still, the player asks about the same ground every step: whatever takes the box it
// stands on away is seen at the next step.
struct FloorChange {
    const char* name;
    // A plain function pointer, so the lambdas passed in must not capture anything; world and box
    // come as arguments.
    void (*change)(PhysicsWorld&, BodyId box);
    friend void PrintTo(const FloorChange& c, std::ostream* os) { *os << c.name; }
};

class FloorChangeTest : public MotorTest, public ::testing::WithParamInterface<FloorChange> {};

TEST_P(FloorChangeTest, IsSeenByTheNextStep) {
    world.setTransform(ground, {0, -50, 0}, 0);
    const BodyId box = world.addCollider(ShapeDesc::box({2, 0.5, 2}), {0, -0.5, 0});
    motor.teleport({0, 0, 0}, 0);
    run(0.5);
    ASSERT_TRUE(motor.grounded());
    const Vec3 before = motor.position();
    world.step();
    // Fatal on purpose: unless the body is exactly still, the check below would not exercise the
    // repeated, unchanged ground query.
    ASSERT_EQ(motor.position(), before); // standing still to the bit
    GetParam().change(world, box);
    world.step();
    EXPECT_FALSE(motor.grounded());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FloorChangeTest,
    ::testing::Values(FloorChange{"movedAway",
                                  [](PhysicsWorld& w, BodyId b) {
                                      w.setTransform(b, {10, -0.5, 0}, 0);
                                  }},
                      FloorChange{"movedDown",
                                  [](PhysicsWorld& w, BodyId b) {
                                      // The top drops only 0.2 m, a height the body can step up,
                                      // yet it must count as airborne: one step of fall covers
                                      // about 4 mm.
                                      w.setTransform(b, {0, -0.7, 0}, 0);
                                  }},
                      FloorChange{"disabled",
                                  [](PhysicsWorld& w, BodyId b) { w.setEnabled(b, false); }},
                      FloorChange{"removed", [](PhysicsWorld& w, BodyId b) { w.removeBody(b); }}),
    [](const auto& p) { return std::string(p.param.name); });

// Facing +x from x = 1, a reach of 0.8 gives x = 1.8 and leaves z at 2. The point follows a
// teleport without a step in between.
TEST_F(MotorTest, FrontPointIsAheadAtChestHeight) {
    motor.teleport({1, 0, 2}, kPi / 2);
    const Vec3 p = motor.frontPoint(0.8);
    EXPECT_NEAR(p.x, 1.8, 1e-6);
    EXPECT_NEAR(p.y, motor.settings().chestHeight, 1e-6);
    EXPECT_NEAR(p.z, 2, 1e-6);
}

TEST_F(MotorTest, SettingsAreCheckedAndApplied) {
    MotorSettings bad;
    bad.walkSpeed = -1;
    EXPECT_THROW(motor.setSettings(bad), std::invalid_argument);
    // Back to defaults, so that the second rejection can come only from the slope limit.
    bad = {};
    bad.maxSlopeDegrees = 90;
    EXPECT_THROW(motor.setSettings(bad), std::invalid_argument);

    MotorSettings slow;
    slow.walkSpeed = 1;
    slow.gravity = 0;
    motor.setSettings(slow);
    motor.teleport({0, 2, 0}, 0);
    run(1);
    EXPECT_NEAR(motor.position().y, 2, 1e-6); // no gravity: it floats
    // Put back on the floor before gravity returns, so the second is spent walking at 1 m/s rather
    // than falling.
    motor.teleport({0, 0, 0}, 0);
    slow.gravity = 9.81;
    motor.setSettings(slow);
    motor.setMoveInput(1, 0, false);
    run(1);
    EXPECT_NEAR(motor.position().z, 1, 0.05);
}

} // namespace
} // namespace village::test
