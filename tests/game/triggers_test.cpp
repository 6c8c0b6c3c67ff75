// What the trigger volumes record and do when bodies come and go.

#include "game_fixture.h"
#include "player/action_volumes.h"
#include "player/place_triggers.h"
#include "player/scFrontTest.h"
#include "player/scPlayer.h"

namespace village::testing {
namespace {

// An object's name and the code expected for it. The number is the value left after entering, so
// an object that records nothing keeps the starting value.
struct FrontCase {
    const char* name;
    int code; // what trigNumber holds after entering, starting from 99
};

class FrontTrigger : public GameTest, public ::testing::WithParamInterface<FrontCase> {};

TEST_P(FrontTrigger, RecordsTheCodeOfTheNameItRunsInto) {
    auto& ft = script<scFrontTest>();
    // 99 is no code in the table and isn't 0 either, so an untouched number can be told from a
    // recorded and from a cleared one.
    ft.trigNumber = 99;
    Object& target = object(GetParam().name);
    rt().contactEnter(front(), target);
    EXPECT_EQ(ft.trigNumber, GetParam().code);
    rt().contactExit(front(), target);
    // Leaving clears the number for the names outside the table as well: with trigMap it goes from
    // 99, untouched by entering, to 0.
    EXPECT_EQ(ft.trigNumber, 0);
}

// dorE1, dorE2 and dorE3 share code 37, so the number alone doesn't tell which of them is touched.
// Code 40 has no name here; the place trigger of trigSec records it.
INSTANTIATE_TEST_SUITE_P(
    CodeTable, FrontTrigger,
    ::testing::Values(
        FrontCase{"pirTrig", 1}, FrontCase{"babagoliTrig", 2}, FrontCase{"farmanTrig", 3},
        FrontCase{"halvaTrig", 4}, FrontCase{"hasanTrig", 5}, FrontCase{"sayadTrig", 6},
        FrontCase{"naame", 11}, FrontCase{"kalon", 12}, FrontCase{"usePlaceKalon", 13},
        FrontCase{"achar", 14}, FrontCase{"falake", 15}, FrontCase{"usePlaceFalake", 16},
        FrontCase{"kalon2", 17}, FrontCase{"usePlaceGas", 18}, FrontCase{"usePlaceLader", 19},
        FrontCase{"usePlaceLader2", 20}, FrontCase{"jak", 21}, FrontCase{"Bluk", 22},
        FrontCase{"usePlaceBluk", 23}, FrontCase{"tirGari", 24}, FrontCase{"usePlaceJak", 25},
        FrontCase{"carFixTir", 26}, FrontCase{"boxBk", 27}, FrontCase{"usePlaceBattery", 28},
        FrontCase{"houseEndTrig", 29}, FrontCase{"map", 30}, FrontCase{"zumi", 31},
        FrontCase{"dorM", 32}, FrontCase{"dorS", 33}, FrontCase{"dorH", 34}, FrontCase{"dorB", 35},
        FrontCase{"dorG", 36}, FrontCase{"dorE1", 37}, FrontCase{"dorE2", 37},
        FrontCase{"dorE3", 37}, FrontCase{"secValu1", 38}, FrontCase{"secValu2", 39},
        FrontCase{"kalamZumi", 41},
        // These act instead and keep what was recorded.
        FrontCase{"demoDanceTrig", 99}, FrontCase{"arrowEndPoint", 99},
        // Names outside the table change nothing.
        FrontCase{"trigMap", 99}, FrontCase{"camMain", 99}),
    [](const auto& p) { return std::string(p.param.name); });

// An unknown name gives nullopt rather than 0, which lets the caller leave the recorded number
// alone. "Map" fails although "map" is code 30, and "pirTrig2" fails although it begins with a
// known name.
TEST(FrontCodes, NamesAreComparedWholeAndCaseSensitively) {
    EXPECT_EQ(frontCodeFor("Bluk"), 22);
    for (const char* n : {"bluk", "BLUK", "Bluk ", "pirTrig2", "pir", "", "dorE4", "Map"})
        EXPECT_EQ(frontCodeFor(n), std::nullopt) << n;
}

using FrontTriggerEdges = GameTest;

// There is one number and no count of the volumes touched. Entering dorM and then dorH leaves 34,
// and leaving dorM wipes it even though it came from dorH.
TEST_F(FrontTriggerEdges, TwoVolumesHoldTheLastAndEitherExitClears) {
    auto& ft = script<scFrontTest>();
    rt().contactEnter(front(), object("dorM"));
    rt().contactEnter(front(), object("dorH"));
    EXPECT_EQ(ft.trigNumber, 34);
    rt().contactExit(front(), object("dorM"));
    EXPECT_EQ(ft.trigNumber, 0); // although it still stands at door H
}

TEST_F(FrontTriggerEdges, DanceTriggerStartsTheDanceOnTheFrontTrigger) {
    // Empties the trace first, so that the camera's appearance can only come from the contact
    // below.
    takeTrace();
    rt().contactEnter(front(), object("demoDanceTrig"));
    EXPECT_TRUE(traced("show camDance"));
}

TEST_F(FrontTriggerEdges, EndPointRunsTheRaceFinish) {
    rt().contactEnter(front(), object("arrowEndPoint"));
    EXPECT_TRUE(object("PanelHomeTrig").activeSelf());
    EXPECT_TRUE(object("objYouWin").activeSelf());
}

// Names the script and its volume separately, as they don't follow one pattern: scUpfalake sits on
// trigUpfalake.
struct PlaceCase {
    const char* script;
    const char* volume;
    int code;
};

class PlaceTriggers : public GameTest, public ::testing::WithParamInterface<PlaceCase> {
protected:
    // The five scripts are reached by name, and their number through the field table, so one test
    // body serves them all. std::get throws if the field is not a 32-bit integer. The result is a
    // reference to the live field, so each call reads its present value.
    std::int32_t& code() {
        Script* s = scene().script(GetParam().script);
        EXPECT_NE(s, nullptr);
        return *std::get<std::int32_t*>(findField(*s, "trigNumber")->slot);
    }
};

TEST_P(PlaceTriggers, RecordTheirCodeForThePlayerBodyOnly) {
    Object& volume = object(GetParam().volume);
    // The other body comes first, while the number is still 0; after the player's entry a wrongly
    // accepted body could go unnoticed.
    rt().contactEnter(volume, object("camMain"));
    EXPECT_EQ(code(), 0);
    rt().contactEnter(volume, body());
    EXPECT_EQ(code(), GetParam().code);
    // Another body leaving keeps it; only the player's body leaving clears it.
    rt().contactExit(volume, object("camMain"));
    EXPECT_EQ(code(), GetParam().code);
    rt().contactExit(volume, body());
    EXPECT_EQ(code(), 0);
}

// The first four codes equal the front trigger's codes for naame, usePlaceFalake, usePlaceJak and
// map, so a change to one table concerns the other. Code 40 is recorded only by the place volume.
INSTANTIATE_TEST_SUITE_P(Codes, PlaceTriggers,
                         ::testing::Values(PlaceCase{"scTrigNameTake", "trigNameTake", 11},
                                           PlaceCase{"scUpfalake", "trigUpfalake", 16},
                                           PlaceCase{"scTrigJak", "trigJak", 25},
                                           PlaceCase{"scTrigMap", "trigMap", 30},
                                           PlaceCase{"scTrigSec", "trigSec", 40}),
                         [](const auto& p) { return std::string(p.param.script); });

// The language chosen and how often the line of the first and of the second voice set must have
// started.
struct VoiceCase {
    int language;
    int firstSet, secondSet;
};

class StartVoice : public GameTest, public ::testing::WithParamInterface<VoiceCase> {};

TEST_P(StartVoice, PlaysTheLineOfTheChosenSetOnceForThePlayer) {
    script<scPlayer>().Language = GetParam().language;
    Object& volume = object("trigStartVoice");
    rt().contactEnter(volume, front()); // another body does not use it up
    EXPECT_FALSE(volume.gone());
    rt().contactEnter(volume, body());
    EXPECT_TRUE(volume.gone());
    rt().contactEnter(volume, body()); // destroyed: nothing more
    // Counts starts instead of asking whether the clip plays, so a second start by the repeated
    // entry would show as 2.
    EXPECT_EQ(object("auT1").clip()->starts(), GetParam().firstSet);
    EXPECT_EQ(object("auaT1").clip()->starts(), GetParam().secondSet);
}

// Language 1 plays from the first set and 2 from the second. With 0 or 3 neither clip starts, yet
// the trigger is used up all the same.
INSTANTIATE_TEST_SUITE_P(Languages, StartVoice,
                         ::testing::Values(VoiceCase{1, 1, 0}, VoiceCase{2, 0, 1},
                                           VoiceCase{0, 0, 0}, VoiceCase{3, 0, 0}));

using ActionVolumes = GameTest;

TEST_F(ActionVolumes, GateStartsTheEndingOnThePlayerAndHidesItself) {
    Object& gate = object("gateTrig");
    takeTrace();
    // The front trigger is a body of its own; its contact must leave the gate active, so that the
    // player's body can still start the ending.
    rt().contactEnter(gate, front());
    EXPECT_TRUE(gate.activeSelf());
    rt().contactEnter(gate, body());
    EXPECT_FALSE(gate.activeSelf());
    const std::string t = takeTrace();
    EXPECT_NE(t.find("show camJuy"), std::string::npos) << t;
}

TEST_F(ActionVolumes, LeavingTheMachineAreaStopsTheMachine) {
    Object& area = object("trigLkp");
    auto& p = script<scPlayer>();
    // Three clips are started by hand to see which ones the exit reaches: lk[4] and alk[24] stop,
    // while lkmk plays on. Entering the area stops nothing.
    p.lk[4]->play();
    p.alk[24]->play();
    p.lkmk->play();
    rt().contactEnter(area, body());
    EXPECT_TRUE(p.lk[4]->isPlaying());
    rt().contactExit(area, front()); // whichever body leaves
    EXPECT_FALSE(p.lk[4]->isPlaying());
    EXPECT_FALSE(p.alk[24]->isPlaying());
    EXPECT_TRUE(p.lkmk->isPlaying());
}

// The wall keeps no count of the bodies inside. After both have entered, the front trigger's exit
// already brings camMain back, although the player's body hasn't left.
TEST_F(ActionVolumes, CameraWallSwapsCamerasAndTheFirstToLeaveRestores) {
    Object& wall = object("camWall");
    rt().contactEnter(wall, body());
    rt().contactEnter(wall, front());
    EXPECT_EQ(scene().screenCamera(), &object("camNear"));
    rt().contactExit(wall, front());
    EXPECT_EQ(scene().screenCamera(), &object("camMain"));
    EXPECT_FALSE(object("camNear").activeSelf());
}

} // namespace
} // namespace village::testing
