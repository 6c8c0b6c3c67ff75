// The player script: input to animation flags and sounds, the lock, the camera switches.

#include "game_fixture.h"
#include "player/place_triggers.h"
#include "player/scPlayer.h"

namespace village::testing {
namespace {

// Feeds key and axis input, or direct calls, to the player script and checks the animator flags,
// clips, cameras and movement lock that come out. Input stays set until a test changes it, and the
// script sees it when the next frame runs, so a test sets input, advances frames and then looks.
// Direct calls such as startWait show their effect at once, while timed locks need simulated
// seconds to run out. Two tables drive parameterised tests, one for input sequences and one for
// camera switches.
class Player : public GameTest {
protected:
    Player() { frames(1); } // the script has started: idle
    scPlayer& p() { return script<scPlayer>(); }
    Animator& anim() { return *body().animator(); }
    Clip& clip(const char* name) { return *object(name).clip(); }
    void axis(float v) { rt().input().setAxis(Axis::Vertical, v); }
    void hold(Key k, bool on = true) { rt().input().setHeld(k, on); }
    // The key is down for exactly one frame. The release is set after that frame, so the script
    // meets it in the next one the test runs.
    void press(Key k) {
        hold(k);
        frames(1);
        hold(k, false);
    }
};

// One frame of input, and what the animator holds after it.
struct Step {
    float vertical;
    bool shift;
    // Expected animator flags after this frame, not inputs.
    bool walk, walkb, run;
};

struct FlagsCase {
    const char* name;
    std::vector<Step> steps;
    // Checked once, after the last step, so they tell which clip the whole sequence leaves
    // running.
    bool stepPlaying, runPlaying;
};

class PerFrameFlags : public Player, public ::testing::WithParamInterface<FlagsCase> {};

// The steps of a case run in one scene, so each starts from what the previous one left. In
// ShiftWhileWalkingRuns, frame 1 walks, and Shift in frame 2 adds isRun, silences auStep and
// starts auRun.
TEST_P(PerFrameFlags, FollowTheAxisAndShift) {
    int frame = 0;
    for (const Step& s : GetParam().steps) {
        axis(s.vertical);
        hold(Key::LeftShift, s.shift);
        frames(1);
        ++frame;
        EXPECT_EQ(anim().getBool("isWalk"), s.walk) << "frame " << frame;
        EXPECT_EQ(anim().getBool("isWalkb"), s.walkb) << "frame " << frame;
        EXPECT_EQ(anim().getBool("isRun"), s.run) << "frame " << frame;
    }
    EXPECT_EQ(clip("auStep").isPlaying(), GetParam().stepPlaying);
    EXPECT_EQ(clip("auRun").isPlaying(), GetParam().runPlaying);
}

// Running depends on when Shift goes down, not just on its being held. Shift and the axis arriving
// in the same frame run (ShiftUpStopsRunning, first step), but Shift already held from a standing
// frame gives a plain walk (ShiftStandingStill, second step).
INSTANTIATE_TEST_SUITE_P(
    Rules, PerFrameFlags,
    ::testing::Values(
        FlagsCase{"ForwardWalks", {{1, false, true, false, false}}, true, false},
        FlagsCase{"BackwardWalksBack", {{-0.5f, false, false, true, false}}, true, false},
        FlagsCase{"TinyAxisStillWalks", {{1e-6f, false, true, false, false}}, true, false},
        // Shift going down while standing still is undone in the same frame: no running sound.
        FlagsCase{"ShiftStandingStill",
                  {{0, true, false, false, false}, {1, true, true, false, false}},
                  true,
                  false},
        FlagsCase{"ShiftWhileWalkingRuns",
                  {{1, false, true, false, false}, {1, true, true, false, true}},
                  false,
                  true},
        FlagsCase{"ShiftUpStopsRunning",
                  {{1, true, true, false, true}, {1, false, true, false, false}},
                  true,
                  false},
        FlagsCase{"ForwardThenBack",
                  {{1, false, true, false, false}, {-1, false, false, true, false}},
                  true,
                  false},
        FlagsCase{"StopClearsAll",
                  {{1, true, true, false, true}, {0, true, false, false, false}},
                  false,
                  false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Player, StepSoundKeepsPlayingFromForwardToBack) {
    axis(1);
    frames(1);
    axis(-1);
    frames(1);
    // Changing direction swaps the walk flags without restarting the clip, so the count is still
    // the one from the first frame.
    EXPECT_EQ(clip("auStep").starts(), 1);
    // When the clip ends by itself it starts again while walking.
    frames(25);
    EXPECT_EQ(clip("auStep").starts(), 2);
}

TEST_F(Player, JumpFiresOnceAndNotInTheAir) {
    press(Key::Space);
    EXPECT_EQ(anim().fires("isJump"), 1);
    EXPECT_EQ(clip("auJump").starts(), 1);
    frames(3);
    // Without this the refusals below would prove nothing, since the player might already have
    // landed.
    ASSERT_TRUE(p()._fps->jumping());
    press(Key::Space);
    press(Key::Alpha3);
    EXPECT_EQ(anim().fires("isJump"), 1);
    EXPECT_FALSE(object("camFace").activeSelf());
}

// The counterpart of the refusal in the air: the camera opened on the ground, and letting the key
// go in mid-jump must still close it.
TEST_F(Player, FaceCameraWhileDigit3IsHeldAndReleasedEvenInTheAir) {
    hold(Key::Alpha3);
    frames(2);
    EXPECT_EQ(scene().screenCamera(), &object("camFace"));
    press(Key::Space);
    frames(3);
    ASSERT_TRUE(p()._fps->jumping());
    hold(Key::Alpha3, false);
    frames(1);
    EXPECT_FALSE(object("camFace").activeSelf());
}

TEST_F(Player, TalkKeyWorksWhileLocked) {
    p().startWait();
    // Selects what the talk key acts on; with this trigger number T opens camMap.
    script<scTrigMap>().trigNumber = scTrigMap::kCode;
    press(Key::T);
    EXPECT_TRUE(object("camMap").activeSelf());
}

TEST_F(Player, LockFreezesMovementButNotTheLook) {
    p().startWait();
    EXPECT_TRUE(object("cantDoo").activeSelf());
    const Vec3 at = body().position();
    const double yaw = body().yaw();
    axis(1);
    rt().input().setAxis(Axis::MouseX, 5);
    frames(10);
    EXPECT_EQ(body().position(), at);
    EXPECT_NE(body().yaw(), yaw);
    // Stops the turning but leaves the vertical axis at 1, so the release of the lock is enough to
    // set the player moving again.
    rt().input().setAxis(Axis::MouseX, 0);
    p().stopWait();
    frames(10);
    EXPECT_GT(distance(body().position(), at), 0.5);
}

TEST_F(Player, HandLockIsOnBeforeTheFlagsAndLastsThreeSeconds) {
    axis(1);
    frames(1);
    axis(0);
    // Discards what has been traced so far, so that the positions compared below come from
    // takeAnim alone.
    takeTrace();
    p().takeAnim();
    const std::string t = takeTrace();
    // A trace without "lock" gives npos, the largest value, and fails here too.
    EXPECT_LT(t.find("lock"), t.find("fire RigidBodyFPSController isTek")) << t;
    EXPECT_TRUE(p()._fps->stopMove);
    EXPECT_FALSE(anim().getBool("isIdle"));
    // One frame short of three seconds, which pins the release to a single frame.
    seconds(2.98);
    EXPECT_TRUE(p()._fps->stopMove);
    frames(1);
    EXPECT_FALSE(p()._fps->stopMove);
    EXPECT_FALSE(object("cantDoo").activeSelf());
}

TEST_F(Player, LadderLockShowsTheLadderCameraForFourSeconds) {
    p().animladerUp();
    EXPECT_EQ(object("laderAnim").animator()->fires("isUp"), 1);
    EXPECT_EQ(scene().screenCamera(), &object("camLader"));
    seconds(3.98);
    EXPECT_TRUE(p()._fps->stopMove);
    frames(1);
    EXPECT_FALSE(p()._fps->stopMove);
    EXPECT_EQ(scene().screenCamera(), &object("camMain"));
    p().animladerDn();
    EXPECT_EQ(object("laderAnim").animator()->fires("isDn"), 1);
}

TEST_F(Player, FirstStopWaitReleasesEveryHolder) {
    p().startWait(); // a conversation
    seconds(1);
    p().dntakeAnim(); // a pick-up during it
    EXPECT_EQ(anim().fires("isDnTek"), 1);
    // The conversation locks at 0 s and the pick-up at 1 s, so the three-second hand lock ends at
    // 4 s. The lock is a flag and not a count of holders, so that one release frees the player
    // although the conversation never called stopWait.
    seconds(3);
    EXPECT_FALSE(p()._fps->stopMove); // the hand lock's release counts for the conversation too
}

TEST_F(Player, TalkAnimations) {
    anim().setBool("isWalkb", true);
    p().animStartTalk();
    EXPECT_EQ(anim().fires("isTalk"), 1);
    EXPECT_FALSE(anim().getBool("isIdle"));
    EXPECT_TRUE(anim().getBool("isWalkb")); // keeps its value
    p().animStopTalk();
    EXPECT_TRUE(anim().getBool("isIdle"));
}

struct CameraCase {
    const char* name;
    // A pointer to member, so that one test body can run each of the switches.
    void (scPlayer::*op)();
    const char* onScreen;
};

class CameraSwitch : public Player, public ::testing::WithParamInterface<CameraCase> {};

TEST_P(CameraSwitch, ShowsItsCameraAndHidesThePlayCameras) {
    (p().*GetParam().op)();
    EXPECT_EQ(scene().screenCamera()->name(), GetParam().onScreen);
    // The expected camera is skipped because camTalk is itself one of these three.
    for (const char* c : {"camMain", "camNear", "camTalk"})
        if (std::string_view(c) != GetParam().onScreen) {
            EXPECT_FALSE(object(c).activeSelf()) << c;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Switches, CameraSwitch,
    ::testing::Values(CameraCase{"Talk", &scPlayer::camTalkActive, "camTalk"},
                      CameraCase{"Pir", &scPlayer::camPirActive, "camPir"},
                      CameraCase{"Baba", &scPlayer::camBabaActive, "camBaba"},
                      CameraCase{"Farman", &scPlayer::camFarmanActive, "camFarman"},
                      CameraCase{"Halva", &scPlayer::camHalvaActive, "camHalva"},
                      CameraCase{"Hasan", &scPlayer::camHasanActive, "camHasan"},
                      CameraCase{"Sayad", &scPlayer::camSayadActive, "camSayad"}),
    [](const auto& p) { return std::string(p.param.name); });

// A close-up does not hide another close-up, so two can be active together. Going through the main
// or the talk camera is what clears them.
TEST_F(Player, CloseUpsLeaveEachOtherAloneUntilTheTalkOrMainCamera) {
    p().camPirActive();
    p().camBabaActive();
    EXPECT_TRUE(object("camPir").activeSelf());
    EXPECT_TRUE(object("camBaba").activeSelf());
    p().camMainActive();
    for (const char* c : {"camPir", "camBaba", "camTalk", "camNear"})
        EXPECT_FALSE(object(c).activeSelf()) << c;
    EXPECT_EQ(scene().screenCamera(), &object("camMain"));
    p().camSayadActive();
    p().camTalkActive();
    EXPECT_FALSE(object("camSayad").activeSelf());
    EXPECT_EQ(scene().screenCamera(), &object("camTalk"));
}

} // namespace
} // namespace village::testing
