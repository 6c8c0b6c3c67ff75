// The first-person controller driven through the frame loop: walking, running, jumping, the
// movement lock and teleporting.

#include "engine_fixture.h"

#include "engine/controller.h"

#include <gtest/gtest.h>

#include <numbers>

namespace village::test {
namespace {

// Loads one player with a volume carried in front of it, sets virtual axes and keys, and steps
// whole frames to compare the body's position, yaw and jump state with hand-worked numbers. Input
// set by a test takes effect in the next frame and stays until changed, so a test must zero an
// axis or release a key before its next phase. Scene files and sensitivities use degrees while the
// controller reports radians, hence the conversion factor.
constexpr double kDeg = std::numbers::pi / 180.0;

// Facing +x; 20 ms frames and fixed steps. Walk 4 m/s, run 8 m/s, jump 5 m/s, gravity 10 m/s².
constexpr std::string_view kPlayerScene = R"(
[[object]]
name = "player"
yaw = 90
controller = { front = "front", walk_speed = 4, run_speed = 8, jump_speed = 5, gravity = 10, front_distance = 1, front_height = 1.5 }
[[object]]
name = "front"
volume = { shape = "box", size = [0.5, 0.5, 0.5] }
)";

class Controller : public ::testing::Test {
protected:
    // The ASSERT macros return from a void function and so cannot be used in a constructor. A
    // failure here also skips the test body, which can therefore use ctl unchecked.
    void SetUp() override {
        ASSERT_TRUE(h.load(kPlayerScene));
        ctl = h.scene().player();
        ASSERT_NE(ctl, nullptr);
    }
    Object& body() { return ctl->body(); }
    Input& in() { return h.rt().input(); }
    // Frames until the jump has landed, at most limit.
    int framesUntilLanded(int limit) {
        // Runs at least one frame before looking, so success gives 1 to limit, even for a body
        // already landed, and -1 means it was still jumping after limit frames.
        for (int i = 1; i <= limit; ++i) {
            h.frames(1);
            if (!ctl->jumping()) return i;
        }
        return -1;
    }

    Harness h;
    FirstPersonController* ctl = nullptr;
};

TEST_F(Controller, WalksForwardsAlongItsFacingAndCarriesTheFrontVolume) {
    in().setAxis(Axis::Vertical, 1);
    h.frames(10); // 0.2 s at 4 m/s
    EXPECT_NEAR(body().position().x, 0.8, 1e-4);
    EXPECT_NEAR(body().position().z, 0.0, 1e-4);
    EXPECT_NEAR(body().position().y, 0.0, 1e-4);
    // The front volume stands front_distance ahead and front_height up: 0.8 + 1 = 1.8 along x, and
    // 1.5 in y.
    const Vec3 f = h.object("front").position();
    EXPECT_NEAR(f.x, 1.8, 1e-4);
    EXPECT_NEAR(f.y, 1.5, 1e-4);
    EXPECT_NEAR(f.z, 0.0, 1e-4);
}

TEST_F(Controller, StrafesToItsRightAndBacksAway) {
    in().setAxis(Axis::Horizontal, 1);
    h.frames(5);
    EXPECT_NEAR(body().position().z, -0.4, 1e-4) << "facing +x, the right hand is -z";
    // The axis would otherwise keep its value and the body would go on strafing while it backs
    // away.
    in().setAxis(Axis::Horizontal, 0);
    in().setAxis(Axis::Vertical, -1);
    h.frames(5);
    EXPECT_NEAR(body().position().x, -0.4, 1e-4);
}

TEST_F(Controller, AxisBeyondOneIsClamped) {
    in().setAxis(Axis::Vertical, 5);
    h.frames(10);
    // Ten frames at 4 m/s give 0.8 m; an unclamped 5 would give 4 m.
    EXPECT_NEAR(body().position().x, 0.8, 1e-4);
}

TEST_F(Controller, RunsWhileLeftShiftIsHeld) {
    in().setAxis(Axis::Vertical, 1);
    in().setHeld(Key::LeftShift, true);
    h.frames(10);
    EXPECT_NEAR(body().position().x, 1.6, 1e-4);
    in().setHeld(Key::LeftShift, false);
    h.frames(10);
    // 1.6 m from running plus 0.2 s at 4 m/s: the speed drops at once, with no slowing down in
    // between.
    EXPECT_NEAR(body().position().x, 2.4, 1e-4);
}

TEST_F(Controller, TurnsWithMouseX) {
    in().setAxis(Axis::MouseX, 5); // 2 degrees per unit, per frame
    h.frames(3);
    // Starts at 90 degrees; 5 units x 2 degrees x 3 frames add 30.
    EXPECT_NEAR(body().yaw(), 120 * kDeg, 1e-4);
    in().setAxis(Axis::MouseX, 0);
    in().setAxis(Axis::Vertical, 1);
    h.frames(5);
    // Yaw 0 faces +z and 90 degrees +x, so the sine gives x and the cosine z; 5 frames at 4 m/s
    // make 0.4 m.
    EXPECT_NEAR(body().position().x, 0.4 * std::sin(120 * kDeg), 1e-4);
    EXPECT_NEAR(body().position().z, 0.4 * std::cos(120 * kDeg), 1e-4);
}

TEST_F(Controller, JumpRisesThenLandsAndClearsJumping) {
    in().setHeld(Key::Space, true); // and kept held: one press, one jump
    h.frames(2);
    EXPECT_TRUE(ctl->jumping());
    EXPECT_GT(body().position().y, 0.0);
    double peak = 0;
    // A jump at 5 m/s under 10 m/s² peaks after 0.5 s, or 25 frames. These 30 frames after the
    // first 2 cover the peak yet end before the landing at about 1 s.
    for (int i = 0; i < 30; ++i) {
        h.frames(1);
        peak = std::max(peak, body().position().y);
    }
    EXPECT_NEAR(peak, 1.25, 0.15) << "v²/2g";
    const int more = framesUntilLanded(60);
    ASSERT_GT(more, 0) << "never landed";
    EXPECT_NEAR(body().position().y, 0.0, 1e-4);
    EXPECT_TRUE(ctl->grounded());
    h.frames(50);
    EXPECT_FALSE(ctl->jumping()) << "holding Space does not jump again";
    EXPECT_NEAR(body().position().y, 0.0, 1e-4);
}

TEST_F(Controller, NoJumpWhileInTheAir) {
    in().setHeld(Key::Space, true);
    h.frames(5);
    in().setHeld(Key::Space, false);
    // One frame has to see the key up, or the next press would not reach the controller as a
    // separate one.
    h.frames(1);
    in().setHeld(Key::Space, true); // a second press mid-air
    h.frames(1);
    ASSERT_GT(framesUntilLanded(100), 0);
    // Space is still held here, so staying at 0 shows that the mid-air press was not saved up for
    // the landing.
    h.frames(5);
    EXPECT_NEAR(body().position().y, 0.0, 1e-4);
}

TEST_F(Controller, StopMoveFreezesTheBodyButTheViewStillTurns) {
    ctl->stopMove = true;
    in().setAxis(Axis::Vertical, 1);
    in().setAxis(Axis::MouseX, 5);
    in().setHeld(Key::Space, true);
    h.frames(5);
    EXPECT_LT(distance(body().position(), Vec3{0, 0, 0}), 1e-4);
    EXPECT_FALSE(ctl->jumping());
    // 90 + 5 frames x 10 degrees = 140.
    EXPECT_NEAR(body().yaw(), 140 * kDeg, 1e-4);
}

// The lock stops the controller, not the world: a body locked in the air still falls, but no
// ground check runs, so it is still jumping until the lock is off.
TEST_F(Controller, StopMoveInMidAirLeavesTheFallToGravity) {
    in().setHeld(Key::Space, true);
    h.frames(6);
    ASSERT_TRUE(ctl->jumping());
    const Vec3 held = body().position();
    ctl->stopMove = true;
    in().setAxis(Axis::Vertical, 1);
    // The whole flight takes about 1 s, of which 0.12 s has passed, so 1.2 s more is ample for the
    // fall.
    h.frames(60);
    EXPECT_NEAR(body().position().x, held.x, 1e-4) << "no walk";
    EXPECT_NEAR(body().position().y, 0.0, 1e-3) << "fallen to the ground";
    EXPECT_TRUE(ctl->jumping());
    ctl->stopMove = false;
    ASSERT_GT(framesUntilLanded(100), 0);
    EXPECT_NEAR(body().position().y, 0.0, 1e-3);
}

TEST_F(Controller, TeleportPutsTheBodyThereAndDropsTheOldMotion) {
    in().setHeld(Key::Space, true);
    h.frames(4);
    ASSERT_GT(body().position().y, 0.0);
    body().setPosition({3, 0, -2}); // a scripted move reaches the controller
    // Checked before another frame runs: setPosition must move the body and its front volume at
    // once.
    EXPECT_LT(distance(body().position(), Vec3{3, 0, -2}), 1e-4);
    EXPECT_NEAR(h.object("front").position().x, 4, 1e-4);
    EXPECT_NEAR(h.object("front").position().y, 1.5, 1e-4);
    h.frames(3);
    // The body was still rising at about 4 m/s, which over three frames would have lifted it some
    // 0.2 m.
    EXPECT_LT(distance(body().position(), Vec3{3, 0, -2}), 1e-3) << "no rise left from the jump";
    EXPECT_FALSE(ctl->jumping());
    EXPECT_TRUE(ctl->grounded());
}

TEST_F(Controller, SensitivityScalesTheLook) {
    ctl->setSensitivity(1, 4);
    in().setAxis(Axis::MouseX, 10);
    in().setAxis(Axis::MouseY, 2);
    h.frames(1);
    EXPECT_NEAR(body().yaw(), 100 * kDeg, 1e-4);
    // 2 units x 4 degrees, with the sign turned round: a positive MouseY lowers the pitch value.
    EXPECT_NEAR(ctl->pitch(), -8 * kDeg, 1e-4);
    in().setAxis(Axis::MouseY, -100);
    // -8 + 400 would be 392 degrees; the pitch is held at its limit of 85.
    h.frames(1);
    EXPECT_NEAR(ctl->pitch(), 85 * kDeg, 1e-4) << "the pitch stops short of straight up";
}

} // namespace
} // namespace village::test
