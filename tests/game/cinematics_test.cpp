// Pir's dance and the ending drive: their steps in order, their lengths, and the voice set the
// player chose.

#include "game_fixture.h"
#include "menu/scMenu.h"
#include "player/scPlayer.h"
#include "script_fields.h"

namespace village::testing {
namespace {

using Lines = std::vector<std::string>;

// Both sequences are driven by contact events and simulated time, then compared with the trace.
// Each call to steps() takes what has gathered since the last one, so a test must read it after
// every stretch of time, or the next comparison sees the older steps too.
class Cinematics : public GameTest {
protected:
    Cinematics() { frames(1); }
    scPlayer& pl() { return script<scPlayer>(); }
    // The trace since the last call, without the script calls and the store's commits.
    Lines steps() { return effects(takeTrace(), {"call", "commit"}); }
};

TEST_F(Cinematics, DanceStepsInOrderAndTwentyTwoSeconds) {
    object("demoDanceTrig").show();
    object("pirSit").show();
    // Drops the lines the two show() calls left, so the comparison starts at the contact.
    takeTrace();
    rt().contactEnter(front(), object("demoDanceTrig"));
    // No frame has run since the contact: the whole opening, lock included, happens inside
    // contactEnter.
    EXPECT_EQ(steps(),
              (Lines{"enter frontTrigger demoDanceTrig", "hide demoDanceTrig", "show cantDoo",
                     "lock", "show camDance", "hide pirSit", "show pirDancing", "play auP4"}));
    EXPECT_EQ(scene().screenCamera(), &object("camDance"));
    // At 50 frames a second this is 1099 frames, one short of 22 seconds; the player must still be
    // held here and freed by the next frame.
    seconds(21.98);
    EXPECT_TRUE(pl()._fps->stopMove);
    frames(1);
    EXPECT_EQ(steps(),
              (Lines{"show pirSit", "hide pirDancing", "hide camDance", "hide cantDoo", "unlock"}));
}

TEST_F(Cinematics, EndingSwapsTheCarsFirstAndHandsOverToTheTitlesAfterThirtyNineSeconds) {
    // The gate starts inactive in the hierarchy; showing this object stands in for the story that
    // opens it.
    object("houseEndTrig").show();
    takeTrace();
    rt().contactEnter(object("gateTrig"), body());
    Lines expected{"enter gateTrig RigidBodyFPSController",
                   "show cantDoo",
                   "lock",
                   "show camJuy",
                   "hide car1",
                   "show car2",
                   "hide gateTrig"};
    EXPECT_EQ(steps(), expected);
    seconds(10);
    EXPECT_EQ(steps(), (Lines{"hide camJuy", "show camGate"}));
    seconds(15);
    EXPECT_EQ(steps(), (Lines{"hide camGate", "show baybay", "show camCarView", "fire carAnim isGo",
                              "play auCar"}));
    seconds(4);
    EXPECT_EQ(steps(), Lines{"play auT28"});
    // 10 + 15 + 4 + 9.98 = 38.98 seconds, so the single frame below completes the 39.
    seconds(9.98);
    EXPECT_EQ(steps(), Lines{});
    EXPECT_FALSE(object("panelEndTitr").activeSelf());
    frames(1);
    // The player is free again before the titles begin.
    const Lines last = steps();
    // Guards the begin() + 5 below. Only the first five steps are compared, so the titles may add
    // more in the same frame.
    ASSERT_GE(last.size(), 5u);
    EXPECT_EQ(
        Lines(last.begin(), last.begin() + 5),
        (Lines{"hide camCarView", "hide baybay", "hide cantDoo", "unlock", "play auEndTitr"}));
    EXPECT_TRUE(object("panelEndTitr").activeSelf());
    // The gate hid itself: walking in again starts nothing.
    rt().contactEnter(object("gateTrig"), body());
    EXPECT_EQ(object("carAnim").animator()->fires("isGo"), 1);
}

// The silent names are the other set's clips, which must not start at all.
struct VoiceSet {
    std::int32_t language;
    const char* dance;
    const char* ending;
    const char* silentDance;
    const char* silentEnding;
};

class CinematicVoices : public Cinematics, public ::testing::WithParamInterface<VoiceSet> {};

TEST_P(CinematicVoices, LinesFollowTheChosenSet) {
    const VoiceSet& v = GetParam();
    pl().Language = v.language;
    object("houseEndTrig").show();
    rt().contactEnter(front(), object("demoDanceTrig"));
    rt().contactEnter(object("gateTrig"), body());
    // Outlasts both sequences, which run side by side; the ending's line starts 29 seconds in.
    seconds(40);
    EXPECT_EQ(object(v.dance).clip()->starts(), 1);
    EXPECT_EQ(object(v.ending).clip()->starts(), 1);
    EXPECT_EQ(object(v.silentDance).clip()->starts(), 0);
    EXPECT_EQ(object(v.silentEnding).clip()->starts(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, CinematicVoices,
                         ::testing::Values(VoiceSet{1, "auP4", "auT28", "auaP4", "auaT28"},
                                           VoiceSet{2, "auaP4", "auaT28", "auP4", "auT28"}));

// The gate can be walked into only once the story has reached its end.
TEST_F(Cinematics, GateIsClosedUntilHasansLastConversation) {
    Object& gate = object("gateTrig");
    // activeInHierarchy() also depends on the parents, so a gate under a hidden parent counts as
    // closed.
    EXPECT_FALSE(gate.activeInHierarchy());
    pl().hasanTalk = 1;
    callOp(pl(), "timer7");
    seconds(33);
    EXPECT_EQ(pl().hasanTalk, 2);
    EXPECT_TRUE(gate.activeInHierarchy());
}

} // namespace
} // namespace village::testing
