// The save script: the story record, the settings, the first-run marker, the profile name, the
// rewards with the golden cup, and the developer's reset key.

#include "game_fixture.h"
#include "menu/scMenu.h"
#include "menu/scScene1.h"
#include "player/scBag.h"
#include "player/scPlayer.h"
#include "scenario_run.h"
#include "script_fields.h"
#include "state/scSave.h"

namespace village::testing {
namespace {

using Lines = std::vector<std::string>;

// The 34 story keys in the order saveGame() writes them. The tests walk this list to check that
// each key is gone from the store; the write order itself is checked against the list spelled out
// in the saveGame() test. The bound is fixed, so a name removed without lowering 34 would leave a
// null pointer at the end, which the loops would hand on as a key.
const char* const kStoryKeysSaved[34] = {"SVname",
                                         "SVbluk",
                                         "SVjak",
                                         "SVachar",
                                         "SVtire",
                                         "SVfalake",
                                         "SVbattery",
                                         "SVkalonmpty",
                                         "SVkalonfull",
                                         "trigStartVoice",
                                         "IntPir",
                                         "IntBaba",
                                         "IntFarman",
                                         "IntHasan",
                                         "IntHalva",
                                         "IntExistKalon",
                                         "IntExistFullKalon",
                                         "IntExistBluk",
                                         "IntExistTirGary",
                                         "IntExistJackUp",
                                         "IntExistMptyTire",
                                         "IntcarHasGos",
                                         "IntcarHasBattery",
                                         "IntcarHasTire",
                                         "InttakeNaame",
                                         "InttakeBluk",
                                         "InttakeJak",
                                         "InttakeAchar",
                                         "InttakeTayer",
                                         "InttakeFalake",
                                         "InttakeBattery",
                                         "InttakeKalonmpty",
                                         "InttakeKalonfull",
                                         "IntputFalake"};

// The same 34 names in the order delSaveStory() deletes them: the opening-line marker and the Int
// keys come first, the nine SV keys last. This order is compared line by line with the trace, so a
// key added to the story record must go into both arrays, at its own place in each.
const char* const kStoryKeysDeleted[34] = {
    "trigStartVoice", "IntPir",           "IntBaba",          "IntFarman",
    "IntHasan",       "IntHalva",         "IntExistKalon",    "IntExistFullKalon",
    "IntExistBluk",   "IntExistTirGary",  "IntExistJackUp",   "IntExistMptyTire",
    "IntcarHasGos",   "IntcarHasBattery", "IntcarHasTire",    "InttakeNaame",
    "InttakeBluk",    "InttakeJak",       "InttakeAchar",     "InttakeTayer",
    "InttakeFalake",  "InttakeBattery",   "InttakeKalonmpty", "InttakeKalonfull",
    "IntputFalake",   "SVname",           "SVbluk",           "SVjak",
    "SVachar",        "SVtire",           "SVfalake",         "SVbattery",
    "SVkalonmpty",    "SVkalonfull"};

// Keeps the lines that begin with kind, in their order. rfind with position 0 can match at the
// start alone, so a line that has the text further on is left out.
Lines only(const Lines& lines, std::string_view kind) {
    Lines out;
    for (const std::string& l : lines)
        if (l.rfind(kind, 0) == 0) out.push_back(l);
    return out;
}

// The accessors look the script up at each call instead of keeping a reference, so a test can use
// them on both sides of restart() or a scene change and get the script of the current game.
class Save : public GameTest {
protected:
    scSave& save() { return script<scSave>(); }
    scBag& bag() { return script<scBag>(); }
    scPlayer& pl() { return script<scPlayer>(); }
    scMenu& menu() { return script<scMenu>(); }
    // The game's own view of the preferences. A write through it leaves a pref- line in the trace,
    // while a write made straight on store_ leaves none; the tests use store_ to prepare values
    // without disturbing what writes() returns.
    Prefs& prefs() { return rt().prefs(); }
    // Takes the trace, so a second call returns just what was written since the first. The prefix
    // covers deletions as well as sets, which is why an empty result means that the preferences
    // were not changed at all.
    Lines writes() { return only(effects(takeTrace()), "pref-"); }
    // Quits and launches the game again on the same store; no frame has run yet.
    void restart(bool developer = false) { launch(developer); }
};

// ---- The story record

TEST_F(Save, SaveGameWritesTheThirtyFourKeysInOrderFromTheirSources) {
    // The scripts start in the first frame and load from the store there, so the fields are filled
    // after it.
    frames(1);
    // A distinct value for every source, so a key written from the wrong field shows.
    int v = 100;
    // The counter goes up before each use: SVname gets 101 and SVkalonfull 109. The numbering runs
    // on through the later loops, so no two number fields share a value.
    for (const char* f : {"SVname", "SVbluk", "SVjak", "SVachar", "SVtire", "SVfalake", "SVbattery",
                          "SVkalonmpty", "SVkalonfull"})
        setNumber(save(), f, ++v);
    // These get 110 to 114. They belong to the player script, and their keys are named
    // differently: pirTalk is saved as IntPir.
    for (const char* f : {"pirTalk", "babaTalk", "farmanTalk", "hasanTalk", "halvaTalk"})
        setNumber(pl(), f, ++v);
    // These bag fields get 115 to 120.
    for (const char* f : {"existKalon", "existFullKalon", "existBluk", "existTirGary",
                          "existJackUp", "existMptyTire"})
        setNumber(bag(), f, ++v);
    // Flags can't carry a distinct number, so two are set and the battery is left off; the
    // expected list then holds both a 1 and a 0 among the three car keys.
    bag().carHasGos = true;
    bag().carHasTire = true;
    // These get 121 to 130. takeBattery is a counter apart from the carHasBattery flag, so
    // InttakeBattery is 127 while IntcarHasBattery is 0.
    for (const char* f :
         {"takeNaame", "takeBluk", "takeJak", "takeAchar", "takeTayer", "takeFalake", "takeBattery",
          "takeKalonmpty", "takeKalonfull", "putFalake"})
        setNumber(bag(), f, ++v);

    // Drops what the start left in the trace, so that the comparison sees the save alone.
    takeTrace();
    save().saveGame();
    // The opening-line marker is always 1; the battery was never fitted.
    const Lines expected{
        "pref-set SVname 101",
        "pref-set SVbluk 102",
        "pref-set SVjak 103",
        "pref-set SVachar 104",
        "pref-set SVtire 105",
        "pref-set SVfalake 106",
        "pref-set SVbattery 107",
        "pref-set SVkalonmpty 108",
        "pref-set SVkalonfull 109",
        "pref-set trigStartVoice 1",
        "pref-set IntPir 110",
        "pref-set IntBaba 111",
        "pref-set IntFarman 112",
        "pref-set IntHasan 113",
        "pref-set IntHalva 114",
        "pref-set IntExistKalon 115",
        "pref-set IntExistFullKalon 116",
        "pref-set IntExistBluk 117",
        "pref-set IntExistTirGary 118",
        "pref-set IntExistJackUp 119",
        "pref-set IntExistMptyTire 120",
        "pref-set IntcarHasGos 1",
        "pref-set IntcarHasBattery 0",
        "pref-set IntcarHasTire 1",
        "pref-set InttakeNaame 121",
        "pref-set InttakeBluk 122",
        "pref-set InttakeJak 123",
        "pref-set InttakeAchar 124",
        "pref-set InttakeTayer 125",
        "pref-set InttakeFalake 126",
        "pref-set InttakeBattery 127",
        "pref-set InttakeKalonmpty 128",
        "pref-set InttakeKalonfull 129",
        "pref-set IntputFalake 130",
    };
    // Comparing the whole list checks the values, the order and that no other preference is
    // written or deleted along the way.
    EXPECT_EQ(writes(), expected);
    // The underlying store is read after one more frame; the last key of the list stands for the
    // whole record.
    frames(1);
    EXPECT_EQ(store_->getInt("IntputFalake"), 130);
}

// Each flag goes through three saves: off gives 0, on gives 1, and off again still gives 1. The 1
// in the third save can't come from the flag, which is false by then.
TEST_F(Save, FittedCarPartStaysSavedAsFitted) {
    frames(1);
    // The first element is spelled as std::pair to give the list its element type; the bare braces
    // after it convert to that type. The flag is a pointer to member, applied to the bag with .*
    // below.
    for (auto [flag, key] : {std::pair{&scBag::carHasGos, "IntcarHasGos"},
                             {&scBag::carHasBattery, "IntcarHasBattery"},
                             {&scBag::carHasTire, "IntcarHasTire"}}) {
        save().saveGame();
        EXPECT_EQ(prefs().getInt(key), 0) << key;
        bag().*flag = true;
        save().saveGame();
        EXPECT_EQ(prefs().getInt(key), 1) << key;
        // Should a restore or a bug take the part off again, the save still says fitted.
        bag().*flag = false;
        save().saveGame();
        EXPECT_EQ(prefs().getInt(key), 1) << key;
    }
}

// The trace is emptied between the two saves, so the count covers the second one alone; with the
// first included it would be 68. Keys whose value did not change are written again too.
TEST_F(Save, SecondSaveWritesAllKeysAgainAndWins) {
    frames(1);
    pl().pirTalk = 1;
    save().saveGame();
    pl().pirTalk = 2;
    takeTrace();
    save().saveGame();
    EXPECT_EQ(writes().size(), 34u);
    EXPECT_EQ(prefs().getInt("IntPir"), 2);
}

TEST_F(Save, DelSaveStoryDeletesInOrderKeepsTheRestAndLoadsTheReturnScene) {
    frames(1);
    save().saveGame();
    // Preferences outside the story record, which the deletion has to leave in place. They are set
    // before the trace is emptied, so their own pref-set lines don't reach the comparison.
    for (auto [k, v] : {std::pair{"SvLanguage", 2}, {"SVscore", 320}, {"SvPanelStarttxt", 1}})
        prefs().setInt(k, v);
    prefs().setString("SvYourName", "Sara");
    takeTrace();
    save().delSaveStory();
    // The button is hidden within the call itself, while the old scene is still running; the new
    // scene comes with the next frame.
    EXPECT_FALSE(object("delButt").activeSelf());
    Lines expected;
    for (const char* k : kStoryKeysDeleted) expected.push_back(std::string("pref-delete ") + k);
    EXPECT_EQ(writes(), expected);
    frames(1);
    // Fatal on failure, because the lines further down ask for the script and the button of scene
    // 1.
    ASSERT_EQ(scene().index(), 1);
    for (const char* k : kStoryKeysSaved) EXPECT_FALSE(store_->has(k)) << k;
    EXPECT_EQ(store_->getInt("SvLanguage"), 2);
    EXPECT_EQ(store_->getInt("SVscore"), 320);
    EXPECT_EQ(store_->getInt("SvPanelStarttxt"), 1);
    EXPECT_EQ(store_->getString("SvYourName"), "Sara");

    // The return scene's button leads into a fresh game scene.
    Object& button = object("button");
    // The button is looked up before this call and used before the next frame, while scene 1 is
    // still the current one.
    script<scScene1>().gamescene();
    EXPECT_FALSE(button.activeSelf());
    frames(1);
    ASSERT_EQ(scene().index(), 0);
    // The game scene is loaded anew: the delete button hidden earlier is visible again, and the
    // story counters are back at 0.
    EXPECT_TRUE(object("delButt").activeSelf());
    EXPECT_EQ(pl().pirTalk, 0);
    EXPECT_EQ(bag().existKalon, 0);
}

// Goes through the button's own binding instead of calling gamescene() directly, so a button that
// is present but bound to nothing, or to the wrong operation, fails here.
TEST_F(Save, ReturnSceneHasItsButtonBound) {
    frames(1);
    save().delSaveStory();
    frames(1);
    Object& button = object("button");
    // Stops the test before the pointer is dereferenced below.
    ASSERT_NE(button.button(), nullptr);
    ASSERT_TRUE(button.activeInHierarchy());
    takeTrace();
    // Calls the bound operation on its bound target, the two halves of what a press does. The
    // scene itself changes in the next frame.
    button.button()->operation(*button.button()->target);
    frames(1);
    EXPECT_EQ(scene().index(), 0);
    EXPECT_TRUE(traced("load-scene 0"));
}

// ---- Settings

TEST_F(Save, SettingsaveWritesTheThreeSettingsInOrder) {
    frames(1);
    save().SvLanguage = 2;
    save().SvGraphic = 0; // never chosen: written as 0
    save().SvMusic = 3;
    takeTrace();
    save().Settingsave();
    // All three are written on each call, a 0 included, so a save replaces whatever the store held
    // for a setting.
    EXPECT_EQ(writes(),
              (Lines{"pref-set SvLanguage 2", "pref-set SvGraphic 0", "pref-set SvMusic 3"}));
}

// Pins the moment of the load from both sides. At 1.48 seconds after the first frame nothing is
// applied, and the one frame that follows crosses 1.5 and applies all three.
TEST_F(Save, StoredSettingsApplyOneAndAHalfSecondsAfterStart) {
    store_->setInt("SvLanguage", 2);
    store_->setInt("SvGraphic", 3);
    store_->setInt("SvMusic", 2);
    frames(1); // the scripts start
    seconds(1.48);
    // The language in force before the load is 1, so the stored 2 shows as a change once it is
    // applied. The save script's own field still reads 0 although the store already has a value.
    EXPECT_EQ(pl().Language, 1);
    EXPECT_EQ(save().SvLanguage, 0);
    EXPECT_NE(rt().qualityLevel(), 5);
    frames(1);
    EXPECT_EQ(pl().Language, 2);
    // The stored number names the preset, not the quality level: preset 3 sets level 5.
    EXPECT_EQ(rt().qualityLevel(), 5);
    EXPECT_TRUE(object("music2").clip()->isPlaying());
    EXPECT_EQ(save().SvLanguage, 2);
    EXPECT_EQ(save().SvGraphic, 3);
    EXPECT_EQ(save().SvMusic, 2);
}

struct StoredSettings {
    const char* name;
    std::int32_t language, graphic, music;
};
// GoogleTest finds this overload by the argument's namespace and prints the case's name in a
// failure in place of the raw bytes of the struct.
void PrintTo(const StoredSettings& c, std::ostream* os) {
    *os << c.name;
}

class OutOfRange : public Save, public ::testing::WithParamInterface<StoredSettings> {};

// Ignored like 0: nothing applied, the fields read 0, so the next Save writes known values.
TEST_P(OutOfRange, StoredValuesAreIgnoredLikeNothingStored) {
    const StoredSettings& c = GetParam();
    store_->setInt("SvLanguage", c.language);
    store_->setInt("SvGraphic", c.graphic);
    store_->setInt("SvMusic", c.music);
    frames(1);
    // Empties the trace after the start, so that whatever is left below comes from the delayed
    // load.
    takeTrace();
    // 1.6 seconds is past the 1.5 at which the stored settings load.
    seconds(1.6);
    // Commit lines are skipped, since they tell of the store and not of a setting being applied.
    // An applied setting would show as a widget, quality or music line.
    const Lines t = effects(takeTrace(), {"commit"});
    EXPECT_EQ(t, Lines{}) << "something was applied";
    EXPECT_EQ(pl().Language, 1);
    EXPECT_EQ(save().SvLanguage, 0);
    EXPECT_EQ(save().SvGraphic, 0);
    EXPECT_EQ(save().SvMusic, 0);
    // The zeros replace the bad numbers in the store, so the following start finds nothing out of
    // range.
    save().Settingsave();
    EXPECT_EQ(writes(),
              (Lines{"pref-set SvLanguage 0", "pref-set SvGraphic 0", "pref-set SvMusic 0"}));
}

// The valid values are 1 to 2 for the language and 1 to 3 for graphics and music; JustAbove takes
// the first number past each. The lambda turns the name into the test's suffix, so names must be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Values, OutOfRange,
                         ::testing::Values(StoredSettings{"NeverSaved", 0, 0, 0},
                                           StoredSettings{"JustAbove", 3, 4, 4},
                                           StoredSettings{"Negative", -1, -2, -3},
                                           StoredSettings{"Large", 1000, INT32_MAX, INT32_MIN}),
                         [](const auto& p) { return std::string(p.param.name); });

// The text is a valid track number on purpose: if it were converted, track 2 would start. A value
// of the wrong type counts as 0 instead.
TEST_F(Save, SettingStoredAsTextReadsAsNeverSaved) {
    store_->setString("SvMusic", "2");
    frames(1);
    seconds(1.6);
    EXPECT_EQ(save().SvMusic, 0);
    EXPECT_FALSE(object("music2").clip()->isPlaying());
}

// The choices are made at 0.5 seconds and the load comes at 1.5, so 0.5 + 1.1 = 1.6 takes the test
// past it. The two settings cover both outcomes: the language has nothing stored, the graphics
// have 2.
TEST_F(Save, ChoiceBeforeTheLoadStaysButIsRecordedAsZeroWhenNothingIsStored) {
    store_->setInt("SvGraphic", 2);
    frames(1);
    seconds(0.5);
    menu().buttTurki();
    menu().buttGrfGood();
    EXPECT_EQ(save().SvLanguage, 2);
    seconds(1.1);
    EXPECT_EQ(pl().Language, 2);       // nothing stored: the choice stays in force
    EXPECT_EQ(save().SvLanguage, 0);   // but reads as never chosen
    EXPECT_EQ(rt().qualityLevel(), 2); // the stored preset wins
    EXPECT_EQ(save().SvGraphic, 2);
}

TEST_F(Save, SettingsSurviveARestart) {
    frames(1);
    menu().buttTurki();
    menu().buttGrfMed();
    menu().buttMus3();
    // The menu's buttons put the choice in force and set the save script's fields, but write no
    // preference; this call is what carries the choices over to the next launch.
    save().Settingsave();
    restart();
    frames(1);
    seconds(1.5);
    EXPECT_EQ(pl().Language, 2);
    EXPECT_EQ(rt().qualityLevel(), 2);
    EXPECT_EQ(save().SvMusic, 3);
}

// ---- First-run marker, profile name

TEST_F(Save, FirstRunMarkerIsStoredAndReadAtStart) {
    frames(1);
    EXPECT_EQ(save().SvPanelStarttxt, 0);
    takeTrace();
    save().saveFristtxtpanel();
    EXPECT_EQ(save().SvPanelStarttxt, 1);
    EXPECT_EQ(writes(), Lines{"pref-set SvPanelStarttxt 1"});
    restart();
    frames(1);
    // One frame is enough here: the marker is read as the script starts, not with the settings 1.5
    // seconds later.
    EXPECT_EQ(save().SvPanelStarttxt, 1);
}

TEST_F(Save, ProfileNameIsSavedFromTheLabelAsShownAndLoadedIntoBothLabels) {
    frames(1);
    // The first name has quotes and a backslash, characters that a text format has to escape. The
    // empty one comes second, when the store already holds a name, so it has to replace that name
    // and not be taken for nothing to save.
    for (const char* name : {"Reza \"R\" \\ 2", ""}) {
        object("txtYourName").label()->setText(name);
        takeTrace();
        save().saveYourName();
        EXPECT_EQ(writes().size(), 1u);
        // An empty name is still stored under its key, not left out.
        EXPECT_TRUE(store_->has("SvYourName"));
        restart();
        frames(1);
        EXPECT_EQ(save().SvYourName, name);
        EXPECT_EQ(object("txtYourName").label()->text(), name);
        // saveYourName() was given the first label's text, so the second label shows that the load
        // fills both.
        EXPECT_EQ(object("txtYourName2").label()->text(), name);
    }
}

// A name kept by an older game or another program: read as the profile's input would take it,
// so that no panel is handed a megabyte to lay out.
TEST_F(Save, AStoredNameLongerThanAPanelShowsIsReadCut) {
    // A megabyte of one letter with an invalid byte at its end. The result is the first 16
    // letters, and the bad byte lies far beyond the cut.
    store_->setString("SvYourName", std::string(1 << 20, 'n') + "\xff");
    restart();
    frames(1);
    EXPECT_EQ(save().SvYourName, std::string(16, 'n'));
    EXPECT_EQ(object("txtYourName").label()->text(), std::string(16, 'n'));
    // The byte 0xff can't occur in UTF-8. It is read as the replacement character U+FFFD, the
    // three bytes EF BF BD, and the letters before it are kept.
    store_->setString("SvYourName", "Ali\xff");
    restart();
    frames(1);
    EXPECT_EQ(save().SvYourName, "Ali\xef\xbf\xbd");
}

// ---- Rewards and the golden cup

TEST_F(Save, SaveRewardWritesTheFourCountersInOrder) {
    frames(1);
    // The counters are set on the menu script, which is where saveReward() takes them from. The
    // cup's 0 is written like any other value.
    menu().endNumber = 3;
    menu().score = 470;
    menu().secFind = 1;
    menu().goldCup = 0;
    takeTrace();
    save().saveReward();
    EXPECT_EQ(writes(), (Lines{"pref-set SVendNumber 3", "pref-set SVscore 470",
                               "pref-set SVsecFind 1", "pref-set SVgoldCup 0"}));
}

TEST_F(Save, FreshStartReadsNothingAndWritesNothing) {
    frames(1);
    seconds(2);
    // The trace is not emptied beforehand, so this covers the first frame and the settings load as
    // well.
    EXPECT_EQ(writes(), Lines{});
    for (const char* f : {"SVendNumber", "SVscore", "SVsecFind", "SVgoldCup", "SvPanelStarttxt"})
        EXPECT_EQ(number(save(), f), 0) << f;
    EXPECT_EQ(save().SvYourName, "");
    EXPECT_FALSE(object("jam").activeSelf());
}

struct Cup {
    const char* name;
    int endNumber, secFind, goldCup;
    bool wins;
    int score; // after the start, from 100
};
void PrintTo(const Cup& c, std::ostream* os) {
    *os << c.name;
}

class GoldenCup : public Save, public ::testing::WithParamInterface<Cup> {};

// Loading the rewards also runs the cup check, so one frame is enough. A win needs at least 9 in
// endNumber and exactly 1 in secFind, and adds 500 to the score the first time.
TEST_P(GoldenCup, IsCheckedWhenTheRewardsLoad) {
    const Cup& c = GetParam();
    store_->setInt("SVendNumber", c.endNumber);
    store_->setInt("SVscore", 100);
    store_->setInt("SVsecFind", c.secFind);
    store_->setInt("SVgoldCup", c.goldCup);
    takeTrace();
    frames(1);
    EXPECT_EQ(menu().endNumber, c.endNumber);
    EXPECT_EQ(menu().secFind, c.secFind);
    // The save script keeps the number it read, while the menu's score has the prize added: 100
    // against 600 for Won.
    EXPECT_EQ(save().SVscore, 100);
    EXPECT_EQ(menu().score, c.score);
    EXPECT_EQ(menu().goldCup, c.wins ? 1 : c.goldCup);
    EXPECT_EQ(object("jam").activeSelf(), c.wins);
    // A win writes all four counters at the start, even in AlreadyWon, where the values are those
    // already stored. Without a win nothing is written.
    const Lines saved = writes();
    if (c.wins)
        EXPECT_EQ(saved, (Lines{"pref-set SVendNumber " + std::to_string(c.endNumber),
                                "pref-set SVscore " + std::to_string(c.score),
                                "pref-set SVsecFind 1", "pref-set SVgoldCup 1"}));
    else
        EXPECT_EQ(saved, Lines{});
}

// 9 and 8 sit on either side of the limit, and 14 shows that more is accepted. AlreadyWon shows
// the cup but keeps 100, since the prize was added before. A secFind of 2 is refused: the check is
// for 1, not for any number above 0.
INSTANTIATE_TEST_SUITE_P(Conditions, GoldenCup,
                         ::testing::Values(Cup{"Won", 9, 1, 0, true, 600},
                                           Cup{"ManyStories", 14, 1, 0, true, 600},
                                           Cup{"AlreadyWon", 9, 1, 1, true, 100},
                                           Cup{"OneStoryShort", 8, 1, 0, false, 100},
                                           Cup{"NoSecret", 9, 0, 0, false, 100},
                                           Cup{"SecretOutOfRange", 9, 2, 0, false, 100}),
                         [](const auto& p) { return std::string(p.param.name); });

// No score is stored, so the prize gives 0 + 500. The restart reads back 500 together with the cup
// marker written at the win, and neither the second start nor a direct call of the check adds
// another 500.
TEST_F(Save, CupIsWonOnceAcrossRestarts) {
    store_->setInt("SVendNumber", 9);
    store_->setInt("SVsecFind", 1);
    frames(1);
    EXPECT_EQ(menu().score, 500);
    restart();
    frames(1);
    EXPECT_EQ(menu().score, 500);
    EXPECT_TRUE(object("jam").activeSelf());
    menu().checkGoldenCup();
    EXPECT_EQ(menu().score, 500);
}

// Adding 500 here would pass the largest 32-bit value by 400, and signed overflow is undefined in
// C++. The sum is held at the maximum, in the running game and in the store.
TEST_F(Save, CupOnAScoreNearTheTopStopsAtTheTop) {
    store_->setInt("SVendNumber", 9);
    store_->setInt("SVsecFind", 1);
    store_->setInt("SVscore", INT32_MAX - 100);
    frames(1);
    EXPECT_EQ(menu().score, INT32_MAX);
    EXPECT_EQ(store_->getInt("SVscore"), INT32_MAX);
}

// ---- The developer's reset key

TEST_F(Save, KeyPDoesNothingForAPlayer) {
    frames(1);
    store_->setInt("SVscore", 5);
    rt().input().setHeld(Key::P, true);
    frames(3);
    EXPECT_EQ(store_->getInt("SVscore"), 5);
    // No pref- line means no deletion was attempted either. The score set above went straight to
    // the store and so left no line.
    EXPECT_EQ(writes(), Lines{});
}

TEST_F(Save, KeyPEmptiesTheStoreWhileHeldInDeveloperMode) {
    restart(/*developer=*/true);
    frames(1);
    // Puts real keys in the store first; without them the checks for absence would pass on an
    // empty store.
    save().saveGame();
    save().Settingsave();
    store_->setString("SvYourName", "Dev");
    store_->setInt("SVscore", 5);
    menu().score = 5;
    rt().input().setHeld(Key::P, true);
    frames(1);
    for (const char* k : kStoryKeysSaved) EXPECT_FALSE(store_->has(k)) << k;
    for (const char* k : {"SvLanguage", "SvYourName", "SVscore"}) EXPECT_FALSE(store_->has(k)) << k;
    EXPECT_EQ(menu().score, 5); // the running game keeps its values
    // Still held: a key written meanwhile goes at the next frame.
    store_->setInt("SVscore", 6);
    frames(1);
    EXPECT_FALSE(store_->has("SVscore"));
    // After the release a frame runs with the key up, and a value stored from then on stays.
    rt().input().setHeld(Key::P, false);
    frames(1);
    store_->setInt("SVscore", 7);
    frames(1);
    EXPECT_EQ(store_->getInt("SVscore"), 7);
}

// The same through `village run --dev`, so the switch reaches the game.
TEST(DeveloperKey, WorksThroughTheRunnerOnlyWithDev) {
    // The scenario passes when the score is gone after one frame with the key held. The same text
    // runs with and without the developer switch: status 0 with it, and 1 without, because the key
    // is still stored and the expectation fails.
    const std::string scenario =
        "pref set SVscore 5\nhold P\nframes 1\nexpect pref SVscore absent\n";
    std::string out;
    EXPECT_EQ(runScenario(scenario, true, out), 0) << out;
    EXPECT_EQ(runScenario(scenario, false, out), 1) << out;
}

} // namespace
} // namespace village::testing
