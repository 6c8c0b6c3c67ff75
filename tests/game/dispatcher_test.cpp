// The talk key's rules for the items, the use places, the ladder, the doors, the secret, the
// map and the secret view; the villagers' and Zumi's rules are tested with them.

#include "game_fixture.h"
#include "menu/scMenu.h"
#include "player/place_triggers.h"
#include "player/scBag.h"
#include "player/scFrontTest.h"
#include "player/scPlayer.h"
#include "scenario_run.h"
#include "script_fields.h"
#include "state/scSave.h"

namespace village::testing {
namespace {

using Numbers = std::map<std::string, long long>;
using Lines = std::vector<std::string>;

const Lines kHand = {"show cantDoo", "lock", "fire RigidBodyFPSController isTek"};
const Lines kHandDown = {"show cantDoo", "lock", "fire RigidBodyFPSController isDnTek"};

Lines join(std::initializer_list<Lines> parts) {
    Lines out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class Dispatcher : public GameTest {
protected:
    Dispatcher() { frames(1); }
    scPlayer& pl() { return script<scPlayer>(); }
    scBag& bag() { return script<scBag>(); }
    scMenu& menu() { return script<scMenu>(); }
    Clip& clip(const char* name) { return *object(name).clip(); }
    void atFront(const char* name) { rt().contactEnter(front(), object(name)); }
    void inPlace(const char* volume) { rt().contactEnter(object(volume), body()); }
    // One press of the talk key; what it did, without the animator flags and the commit.
    // The key goes up in one more frame, so that the next press is a press again; no frame
    // runs between the contacts a test makes and the press.
    Lines talk() {
        takeTrace();
        rt().input().setHeld(Key::T, true);
        frames(1);
        rt().input().setHeld(Key::T, false);
        const Lines out = effects(takeTrace(), {"anim", "commit"});
        frames(1);
        return out;
    }
    Numbers state() {
        Numbers all;
        for (std::string_view cls : {"scBag", "scSave", "scMenu", "scPlayer", "scTrigNameTake"})
            for (auto& [k, v] : numbers(*scene().script(cls))) all[std::string(cls) + "." + k] = v;
        return all;
    }
    static Numbers changes(const Numbers& before, const Numbers& after) {
        Numbers out;
        for (auto& [k, v] : after)
            if (before.at(k) != v) out[k] = v;
        return out;
    }
    void set(const Numbers& values) {
        for (auto& [path, v] : values) {
            const auto dot = path.find('.');
            setNumber(*scene().script(path.substr(0, dot)), path.substr(dot + 1), v);
        }
    }
};

// ---- Pick-ups: once, and only when the story allows

struct PickUp {
    const char* name;
    const char* front; // or nullptr for the letter's place volume
    const char* item;  // in the world, shown before: the letter appears only with the story
    Numbers story;
    Lines steps;
    Numbers changes;
};
void PrintTo(const PickUp& c, std::ostream* os) {
    *os << c.name;
}

class PickUps : public Dispatcher, public ::testing::WithParamInterface<PickUp> {
protected:
    void stand() {
        if (GetParam().front)
            atFront(GetParam().front);
        else
            inPlace("trigNameTake");
    }
};

TEST_P(PickUps, TakeTheItemOnceIntoTheBag) {
    set(GetParam().story);
    object(GetParam().item).show();
    stand();
    Numbers before = state();
    EXPECT_EQ(talk(), GetParam().steps);
    EXPECT_EQ(changes(before, state()), GetParam().changes);
    // The code can stay recorded; the guard stops a second pick-up.
    seconds(3.1);
    stand();
    before = state();
    EXPECT_EQ(talk(), Lines{});
    EXPECT_EQ(changes(before, state()), Numbers{});
}

// The same pick-ups with their story condition left unmet.
class PickUpsRefused : public PickUps {};

TEST_P(PickUpsRefused, DoNothing) {
    stand();
    const Numbers before = state();
    EXPECT_EQ(talk(), Lines{});
    EXPECT_EQ(changes(before, state()), Numbers{});
}

const Numbers kHasan = {{"scPlayer.hasanTalk", 1}};

const PickUp kPickUps[] = {
    PickUp{"Letter",
           nullptr,
           "naame",
           {},
           join({kHand, {"play auLaterTaek", "hide naame"}}),
           {{"scBag.takeNaame", 1},
            {"scSave.SVname", 1},
            {"scTrigNameTake.trigNumber", 0},
            {"scPlayer.once1", 0}}},
    PickUp{"EmptyCan",
           "kalon",
           "kalon",
           kHasan,
           join({kHand, {"play auTaek", "hide kalon"}}),
           {{"scBag.takeKalonmpty", 1}, {"scSave.SVkalonmpty", 1}, {"scPlayer.once2", 0}}},
    PickUp{"Wrench",
           "achar",
           "achar",
           kHasan,
           join({kHandDown, {"play auTaek", "hide achar"}}),
           {{"scBag.takeAchar", 1}, {"scSave.SVachar", 1}, {"scPlayer.once3", 0}}},
    PickUp{"ValveWheel",
           "falake",
           "falake",
           kHasan,
           join({kHand, {"hide falake", "play auFalake"}}),
           {{"scBag.takeFalake", 1}, {"scSave.SVfalake", 1}, {"scPlayer.once4", 0}}},
    PickUp{"FullCan",
           "kalon2",
           "kalon2",
           {{"scBag.existFullKalon", 1}},
           join({kHand, {"play auTaek", "hide kalon2"}}),
           {{"scBag.takeKalonfull", 1}, {"scSave.SVkalonfull", 1}, {"scPlayer.once5", 0}}},
    PickUp{"Block",
           "Bluk",
           "Bluk",
           kHasan,
           join({kHandDown, {"play auTaek", "hide Bluk"}}),
           {{"scBag.takeBluk", 1}, {"scSave.SVbluk", 1}, {"scPlayer.once6", 0}}},
    PickUp{"Jack",
           "jak",
           "jak",
           kHasan,
           join({kHandDown, {"hide jak", "play auTaek"}}),
           {{"scBag.takeJak", 1}, {"scSave.SVjak", 1}, {"scPlayer.once7", 0}}},
    PickUp{"Battery",
           "boxBk",
           "battery",
           kHasan,
           join({kHand,
                 {"hide battery", "hide light1", "hide light2", "hide light3", "play auBattery",
                  "play auT24", "stop auElectric"}}),
           {{"scBag.takeBattery", 1}, {"scSave.SVbattery", 1}, {"scPlayer.once8", 0}}}};

std::vector<PickUp> conditional() {
    std::vector<PickUp> out;
    for (const PickUp& p : kPickUps)
        if (!p.story.empty()) out.push_back(p);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Rules, PickUps, ::testing::ValuesIn(kPickUps),
                         [](const auto& p) { return std::string(p.param.name); });
INSTANTIATE_TEST_SUITE_P(Rules, PickUpsRefused, ::testing::ValuesIn(conditional()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Dispatcher, BatteryStaysWhileTheSavedStoryHasTakenIt) {
    pl().hasanTalk = 1;
    script<scSave>().SVbattery = 1; // as a continued story leaves it
    atFront("boxBk");
    EXPECT_EQ(talk(), Lines{});
    EXPECT_EQ(bag().takeBattery, 0);
}

TEST_F(Dispatcher, BatteryLineInTheSecondVoiceSet) {
    pl().hasanTalk = 1;
    pl().Language = 2;
    atFront("boxBk");
    talk();
    EXPECT_EQ(clip("auaT24").starts(), 1);
    EXPECT_EQ(clip("auT24").starts(), 0);
}

// ---- The use places open the bag, without the bag's sound

struct Opening {
    const char* name;
    const char* front;
    const char* place;
    Numbers story;
    bool opens;
};
void PrintTo(const Opening& c, std::ostream* os) {
    *os << c.name;
}

class Openings : public Dispatcher, public ::testing::WithParamInterface<Opening> {};

TEST_P(Openings, OpenTheBagRefreshedWhereAnItemIsUsed) {
    const Opening& c = GetParam();
    set(c.story);
    bag().takeJak = 1; // shows in the refreshed bag
    if (c.front) atFront(c.front);
    if (c.place) inPlace(c.place);
    const Numbers before = state();
    EXPECT_EQ(talk(), (c.opens ? Lines{"show Bjak", "show Bag"} : Lines{}));
    EXPECT_EQ(changes(before, state()), Numbers{});
    EXPECT_EQ(clip("auBag").starts(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Openings,
    ::testing::Values(
        Opening{"EmptyCanPlace", "usePlaceKalon", nullptr, {}, true},
        Opening{"Tap", nullptr, "trigUpfalake", {}, true},
        Opening{"Car", "usePlaceGas", nullptr, {}, true},
        Opening{"CarWithFuel", "usePlaceGas", nullptr, {{"scBag.carHasGos", 1}}, false},
        Opening{"BlockPlace", "usePlaceBluk", nullptr, {}, true},
        Opening{"BlockPlaceTaken", "usePlaceBluk", nullptr, {{"scBag.existBluk", 1}}, false},
        Opening{"Cart", "tirGari", nullptr, {}, true},
        Opening{"CartWheelTaken", "tirGari", nullptr, {{"scBag.existTirGary", 1}}, false},
        Opening{"UnderTheCar", nullptr, "trigJak", {}, true},
        Opening{"CarWheel", "carFixTir", nullptr, kHasan, true},
        Opening{"CarWheelBeforeHasan", "carFixTir", nullptr, {}, false},
        Opening{"CarWheelFitted",
                "carFixTir",
                nullptr,
                {{"scPlayer.hasanTalk", 1}, {"scBag.carHasTire", 1}},
                false},
        Opening{"BatteryPlace", "usePlaceBattery", nullptr, {}, true},
        Opening{
            "BatteryPlaceFitted", "usePlaceBattery", nullptr, {{"scBag.carHasBattery", 1}}, false}),
    [](const auto& p) { return std::string(p.param.name); });

// Using the jack or the valve wheel clears its place volume's code, so standing on there the
// talk key no longer opens the bag.
TEST_F(Dispatcher, PlaceOfAUsedItemOpensTheBagNoMore) {
    struct Case {
        const char* volume;
        void (scBag::*use)();
    };
    bag().existKalon = 1;
    bag().takeJak = bag().takeFalake = 1;
    for (Case c :
         {Case{"trigJak", &scBag::selectJak}, Case{"trigUpfalake", &scBag::selectFalake}}) {
        inPlace(c.volume);
        talk();
        ASSERT_TRUE(object("Bag").activeSelf()) << c.volume;
        (bag().*c.use)();
        EXPECT_FALSE(object("Bag").activeSelf()) << c.volume;
        EXPECT_EQ(talk(), Lines{}) << c.volume;
        rt().contactExit(object(c.volume), body());
    }
}

// ---- The ladder

struct Ladder {
    const char* front;
    const char* trigger;
    const char* point;
};
void PrintTo(const Ladder& c, std::ostream* os) {
    *os << c.front;
}

class Ladders : public Dispatcher, public ::testing::WithParamInterface<Ladder> {};

TEST_P(Ladders, LockThenMoveToThePointEveryPress) {
    const Ladder& c = GetParam();
    atFront(c.front);
    const double yaw = body().yaw();
    const Vec3 p = object(c.point).position();
    char move[96];
    std::snprintf(move, sizeof move, "move RigidBodyFPSController %.3f %.3f %.3f", p.x, p.y, p.z);
    const Lines first = talk();
    EXPECT_EQ(first, (Lines{"show cantDoo", "lock", "show camLader",
                            std::string("fire laderAnim ") + c.trigger, "play auLader", move}));
    EXPECT_LT(distance(body().position(), p), 0.01);
    EXPECT_EQ(body().yaw(), yaw);
    // No guard: a second press moves again and starts a new lock.
    seconds(4.1);
    ASSERT_FALSE(pl()._fps->stopMove);
    body().setPosition({0, 0, 0});
    frames(2); // the physics has seen the player leave
    atFront(c.front);
    talk();
    EXPECT_TRUE(pl()._fps->stopMove);
    EXPECT_LT(distance(body().position(), p), 0.01);
    EXPECT_EQ(object("laderAnim").animator()->fires(c.trigger), 2);
    EXPECT_EQ(clip("auLader").starts(), 2);
}

INSTANTIATE_TEST_SUITE_P(Rules, Ladders,
                         ::testing::Values(Ladder{"usePlaceLader", "isUp", "pointLadertop"},
                                           Ladder{"usePlaceLader2", "isDn", "pointLaderdn"}),
                         [](const auto& p) { return std::string(p.param.trigger); });

// ---- Doors

struct Door {
    const char* name;
    const char* front;
    int endNumber;
    Lines first, again;
};
void PrintTo(const Door& c, std::ostream* os) {
    *os << c.name;
}

class Doors : public Dispatcher, public ::testing::WithParamInterface<Door> {};

TEST_P(Doors, OpenOnceOrSoundLocked) {
    menu().endNumber = GetParam().endNumber;
    atFront(GetParam().front);
    EXPECT_EQ(talk(), GetParam().first);
    seconds(2);
    EXPECT_EQ(talk(), GetParam().again);
}

const Lines kLocked = {"play auDorLock"};

INSTANTIATE_TEST_SUITE_P(
    Rules, Doors,
    ::testing::Values(Door{"M", "dorM", 0, {"fire dorM isDorM", "play auDor"}, {}},
                      Door{"SLocked", "dorS", 0, kLocked, kLocked},
                      Door{"SAfterAStory", "dorS", 1, {"fire dorS isDor", "play auDor"}, {}},
                      Door{"SAfterManyStories", "dorS", 7, {"fire dorS isDor", "play auDor"}, {}},
                      Door{"H", "dorH", 0, {"fire dorH isDor", "play auDor"}, {}},
                      Door{"B", "dorB", 3, kLocked, kLocked},
                      Door{"G", "dorG", 0, {"fire dorG isDor", "play auDorMetal"}, {}},
                      Door{"E1", "dorE1", 3, kLocked, kLocked},
                      Door{"E2", "dorE2", 3, kLocked, kLocked},
                      Door{"E3", "dorE3", 3, kLocked, kLocked}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Dispatcher, DoorSOpensOnceAStoryIsFinished) {
    atFront("dorS");
    EXPECT_EQ(talk(), kLocked);
    menu().endNumber = 1;
    EXPECT_EQ(talk(), (Lines{"fire dorS isDor", "play auDor"}));
    EXPECT_EQ(talk(), Lines{});
}

// ---- The secret

TEST_F(Dispatcher, SecretValvesScoreOnceAndSaveTheRewardsEveryTime) {
    menu().score = 40;
    atFront("secValu1");
    EXPECT_EQ(talk(), join({kHand, {"play auValue", "hide value1"}}));
    EXPECT_TRUE(pl().secValue1);
    EXPECT_EQ(menu().secFind, 0);
    rt().contactExit(front(), object("secValu1"));
    seconds(3.1);

    atFront("secValu2");
    const Lines found = {"fire secret goup",     "play aukhish",         "pref-set SVendNumber 0",
                         "pref-set SVscore 290", "pref-set SVsecFind 1", "pref-set SVgoldCup 0"};
    EXPECT_EQ(talk(), join({kHand, {"play auValue", "hide value2"}, found}));
    EXPECT_EQ(menu().score, 290);
    EXPECT_EQ(menu().secFind, 1);
    EXPECT_EQ(rt().prefs().getInt("SVscore"), 290);
    seconds(3.1);

    // No guard: the valve turns again, the secret rises and is saved again, no more score.
    EXPECT_EQ(talk(), join({kHand, {"play auValue"}, found}));
    EXPECT_EQ(menu().score, 290);
    EXPECT_EQ(object("secret").animator()->fires("goup"), 2);
}

TEST_F(Dispatcher, SecretFoundInAnEarlierStoryScoresNothing) {
    menu().secFind = 1;
    menu().score = 700;
    pl().secValue1 = true;
    atFront("secValu2");
    const Lines t = talk();
    EXPECT_NE(std::find(t.begin(), t.end(), "pref-set SVscore 700"), t.end());
    EXPECT_EQ(menu().score, 700);
}

// A score near the top of the range stops there instead of wrapping round to a negative one.
TEST_F(Dispatcher, SecretOnAScoreNearTheTopStopsAtTheTop) {
    menu().score = INT32_MAX - 100;
    pl().secValue1 = true;
    atFront("secValu2");
    talk();
    EXPECT_EQ(menu().score, INT32_MAX);
}

// ---- The map and the secret view

TEST_F(Dispatcher, MapLocksAndShowsTheMapCameraForFourSeconds) {
    inPlace("trigMap");
    EXPECT_EQ(talk(), (Lines{"show cantDoo", "lock", "show camMap"}));
    EXPECT_EQ(scene().screenCamera(), &object("camMap"));
    seconds(3.96);
    EXPECT_TRUE(pl()._fps->stopMove);
    seconds(0.06);
    EXPECT_FALSE(object("camMap").activeSelf());
    EXPECT_FALSE(pl()._fps->stopMove);
}

TEST_F(Dispatcher, SecretViewShowsForFourSecondsWithoutALock) {
    inPlace("trigSec");
    EXPECT_EQ(talk(), (Lines{"show camSec"}));
    EXPECT_FALSE(pl()._fps->stopMove);
    seconds(3.96);
    EXPECT_TRUE(object("camSec").activeSelf());
    seconds(0.06);
    EXPECT_FALSE(object("camSec").activeSelf());
}

// ---- Presses with no code, and with two

TEST_F(Dispatcher, PressWithNoCodeDoesNothing) {
    set({{"scPlayer.hasanTalk", 1}, {"scBag.existFullKalon", 1}, {"scMenu.endNumber", 1}});
    bag().takeJak = 1;
    const Numbers before = state();
    EXPECT_EQ(talk(), Lines{});
    EXPECT_EQ(changes(before, state()), Numbers{});
}

TEST_F(Dispatcher, FrontRuleAndPlaceRuleRunTogether) {
    inPlace("trigMap");
    atFront("dorM");
    const Lines t = talk();
    EXPECT_EQ(t, (Lines{"show cantDoo", "lock", "show camMap", "fire dorM isDorM", "play auDor"}));
}

TEST_F(Dispatcher, LetterAndFrontPickUpInOnePress) {
    pl().hasanTalk = 1;
    inPlace("trigNameTake");
    atFront("Bluk");
    talk();
    EXPECT_EQ(bag().takeNaame, 1);
    EXPECT_EQ(bag().takeBluk, 1);
}

// In a scenario, a press right after a press of the same key counts as a second press.
TEST(ScenarioPresses, TwoPressesInARowAreTwoPresses) {
    std::string out;
    EXPECT_EQ(
        runScenario("touch dorB\npress T\npress T\nexpect plays auDorLock == 2\n", false, out), 0)
        << out;
}

// What the player is told a press of T would do comes from the rules the press runs.
TEST_F(Dispatcher, PromptTellsWhatTheTalkKeyWouldDo) {
    struct Case {
        const char* at; // the front trigger's object, or a place volume
        bool place;     // `at` is a place volume the player's body stands in
        int hasanTalk;
        const char* says; // the prompt
    };
    const Case cases[] = {
        {"pirTrig", false, 0, "T  Talk to Pir"},
        {"trigNameTake", true, 0, "T  Pick up the letter"},
        {"kalon", false, 0, ""}, // not before Hasan asks for help
        {"kalon", false, 1, "T  Pick up the fuel can"},
        {"usePlaceKalon", false, 0, "T  Open the bag"},
        {"usePlaceLader", false, 0, "T  Climb"},
        {"dorB", false, 0, "T  Try the door"},
        {"houseEndTrig", false, 0, ""}, // no rule reacts to it
    };
    for (const Case& c : cases) {
        pl().hasanTalk = c.hasanTalk;
        if (c.place)
            inPlace(c.at);
        else
            atFront(c.at);
        EXPECT_EQ(pl().talkPrompt(), c.says) << c.at;
        if (c.place) rt().contactExit(object(c.at), body());
        rt().contactExit(front(), object(c.at));
    }
}

TEST_F(Dispatcher, PromptGoesWithWhatThePressChanged) {
    atFront("pirTrig");
    talk(); // the first meeting runs: a second press would not start it again
    EXPECT_EQ(pl().talkPrompt(), "");
    seconds(21);
    EXPECT_EQ(pl().pirTalk, 1);
    EXPECT_EQ(pl().talkPrompt(), ""); // Pir waits for the letter now

    inPlace("trigNameTake");
    talk();
    EXPECT_EQ(bag().takeNaame, 1);
    EXPECT_EQ(pl().talkPrompt(), ""); // picked up once
}

// The host reads the prompt in the story only: not behind the main menu or the pause panel.
TEST_F(Dispatcher, PromptIsShownInTheStoryOnly) {
    script<scSave>().SvPanelStarttxt = 1;
    atFront("usePlaceLader");
    frames(1);
    EXPECT_EQ(rt().presentation().prompt, ""); // the main menu is up
    menu().BtnStroyGame();
    seconds(5.1); // the loading panel
    EXPECT_EQ(rt().presentation().prompt, "T  Climb");
    menu().btnOpenPauseMenu();
    frames(1);
    EXPECT_EQ(rt().presentation().prompt, "");
    EXPECT_TRUE(rt().presentation().paused);
    menu().btnClosePauseMenu();
    frames(1);
    EXPECT_FALSE(rt().presentation().paused);
    menu().btnOpenBag();
    frames(1);
    EXPECT_EQ(rt().presentation().prompt, "B  Close the bag");
}

// While a talk holds the player nothing is prompted, though the hunter would hear the key:
// the prompt would sit on his story's "Stop the story".
TEST_F(Dispatcher, NoPromptWhileATalkHoldsThePlayer) {
    script<scSave>().SvPanelStarttxt = 1;
    menu().BtnStroyGame();
    seconds(5.1); // the loading panel
    atFront("sayadTrig");
    frames(1);
    EXPECT_EQ(rt().presentation().prompt, "T  Talk to the hunter");
    talk();
    seconds(3); // the greeting is over: his panel is up, the player held before it
    ASSERT_TRUE(object("panelSayad").activeSelf());
    EXPECT_EQ(rt().presentation().prompt, "");
    pl().sayadTalk3();
    seconds(6); // his story is told
    ASSERT_TRUE(object("buttStalking").activeSelf());
    EXPECT_EQ(rt().presentation().prompt, "");
    pl().StopStalking();
    frames(1);
    pl().StopSayad(); // left: free again, before him
    frames(1);
    EXPECT_EQ(rt().presentation().prompt, "T  Talk to the hunter");
}

// A person is talked to from a step away, not only with the front volume pressed against him.
TEST_F(Dispatcher, PeopleAreTalkedToFromANaturalDistance) {
    struct Case {
        double south; // of Pir, m, centre to centre
        double yaw;   // degrees; 0 faces Pir
        int code;
    };
    for (const Case c : {Case{1.8, 0, 1}, Case{2.4, 0, 0}, Case{1.8, 90, 0}}) {
        scene().player()->teleport({8, 0, 11 - c.south}, c.yaw * 3.14159265358979 / 180);
        frames(1);
        EXPECT_EQ(script<scFrontTest>().trigNumber, 0) << c.south; // the volume touches nothing
        EXPECT_EQ(script<scFrontTest>().code(), c.code) << c.south << " m, " << c.yaw << " deg";
    }
    scene().player()->teleport({8, 0, 9.2}, 0);
    frames(1);
    EXPECT_EQ(pl().talkPrompt(), "T  Talk to Pir");
    talk();
    EXPECT_TRUE(object("cantDoo").activeSelf()); // the first meeting has begun
}

} // namespace
} // namespace village::testing
