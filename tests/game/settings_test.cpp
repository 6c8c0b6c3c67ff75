// The menu's settings: language on both widget sets, the graphics presets with the quality
// level, the reflection probes and the grass, and the menu music.

#include "game_fixture.h"
#include "menu/scMenu.h"
#include "menu/scSound.h"
#include "player/scPlayer.h"
#include "script_fields.h"
#include "state/scSave.h"

namespace village::testing {
namespace {

using Lines = std::vector<std::string>;

// The first list is taken by value, so the caller's list is left alone. The order matters: the
// widget lines come before the sound lines in the trace.
Lines join(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One choice's options: a button that selects it and an image that marks it.
struct Option {
    // Visible while the option is not in force, and hidden once it is chosen.
    const char* button;
    // Visible only while the option is in force, in the place of its button.
    const char* image;
};

// Each choice is a group of options of which one is in force. A test puts the widgets in the
// opposite state with unselect(), empties the trace, calls the menu, and compares the trace with
// selected(). The frame run in the constructor lets the scripts start before a test body or a
// derived constructor uses the menu.
class Settings : public GameTest {
protected:
    Settings() { frames(1); }
    scMenu& menu() { return script<scMenu>(); }
    scSave& save() { return script<scSave>(); }
    // The object must have a clip, as the pointer is dereferenced without a check.
    Clip& clip(const char* name) { return *object(name).clip(); }
    // The opposite of what choosing `chosen` leaves, so that every widget step shows.
    void unselect(const Option& chosen, const std::vector<Option>& others) {
        object(chosen.button).show();
        object(chosen.image).hide();
        for (const Option& o : others) {
            object(o.button).hide();
            object(o.image).show();
        }
    }
    // The trace a choice should leave: the chosen option first, then the others in the order
    // given. For buttTr against buttFa that is hide buttTr, show imgTr, show buttFa, hide imgFa. A
    // new case must therefore list its others in the order the menu handles them.
    static Lines selected(const Option& chosen, const std::vector<Option>& others) {
        Lines out = {std::string("hide ") + chosen.button, std::string("show ") + chosen.image};
        for (const Option& o : others) {
            out.push_back(std::string("show ") + o.button);
            out.push_back(std::string("hide ") + o.image);
        }
        return out;
    }
    // Records each widget's own active flag by name, so that two snapshots can be compared to show
    // that a set was not touched.
    std::map<std::string, bool> shown(const std::vector<Option>& options) {
        std::map<std::string, bool> out;
        for (const Option& o : options) {
            out[o.button] = object(o.button).activeSelf();
            out[o.image] = object(o.image).activeSelf();
        }
        return out;
    }
};

// ---- Language

struct LanguageCase {
    const char* op;
    Option chosen, other;
    // The same choice on the other page, which the operation must leave as it was.
    std::vector<Option> otherSet;
    int language;
};
void PrintTo(const LanguageCase& c, std::ostream* os) {
    *os << c.op;
}

class Language : public Settings, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(Language, SelectsOnItsOwnSetAndSetsTheVoice) {
    const LanguageCase& c = GetParam();
    // Starts from the other language, 3 - 1 = 2 or 3 - 2 = 1, so the check below can't pass on a
    // value that was there already.
    script<scPlayer>().Language = 3 - c.language;
    unselect(c.chosen, {c.other});
    for (const Option& o : c.otherSet) object(o.image).show(); // left as it was
    const auto otherSet = shown(c.otherSet);
    // Emptied after the widgets are prepared, since preparing them leaves lines of its own.
    takeTrace();
    callOp(menu(), c.op);
    // An exact match, so it also shows that choosing a language stores nothing; that is left to
    // Settingsave().
    EXPECT_EQ(effects(takeTrace()), selected(c.chosen, {c.other}));
    EXPECT_EQ(shown(c.otherSet), otherSet);
    EXPECT_EQ(script<scPlayer>().Language, c.language);
    EXPECT_EQ(save().SvLanguage, c.language);
}

// Farsi comes before Turki in both sets, matching the language numbers 1 and 2, because
// expectShows() counts positions from 1.
const std::vector<Option> kFirstSet = {{"buttFa", "imgFa"}, {"buttTr", "imgTr"}};
const std::vector<Option> kSecondSet = {{"DbuttFa", "DimgFa"}, {"DbuttTr", "DimgTr"}};

INSTANTIATE_TEST_SUITE_P(
    Ops, Language,
    ::testing::Values(
        LanguageCase{"buttFarsi", {"buttFa", "imgFa"}, {"buttTr", "imgTr"}, kSecondSet, 1},
        LanguageCase{"buttTurki", {"buttTr", "imgTr"}, {"buttFa", "imgFa"}, kSecondSet, 2},
        LanguageCase{"DbuttFarsi", {"DbuttFa", "DimgFa"}, {"DbuttTr", "DimgTr"}, kFirstSet, 1},
        LanguageCase{"DbuttTurki", {"DbuttTr", "DimgTr"}, {"DbuttFa", "DimgFa"}, kFirstSet, 2}),
    [](const auto& p) { return std::string(p.param.op); });

// ---- Graphics presets

struct Preset {
    const char* op;
    Option chosen;
    // In the order the menu handles them, as the trace is compared line by line.
    std::vector<Option> others;
    std::vector<Option> otherSet;
    // The engine's quality level, which is not the preset's number: the good preset is recorded as
    // 3 but sets level 5.
    int quality;
    // When false, the preset removes a probe from each camera object instead.
    bool addsProbes;
    bool grees;
    int recorded;
};
void PrintTo(const Preset& c, std::ostream* os) {
    *os << c.op;
}

class Graphics : public Settings, public ::testing::WithParamInterface<Preset> {
protected:
    static std::string cam(int i) { return "Cam" + std::to_string(i); }
};

// A preset leaves 19 lines in a fixed order: six for the widgets, one for the quality, eleven for
// the probes and one for the grass.
TEST_P(Graphics, WidgetsThenQualityThenProbesThenGrass) {
    const Preset& c = GetParam();
    unselect(c.chosen, c.others);
    const auto otherSet = shown(c.otherSet);
    // With one probe already there, adding leaves two and removing leaves none, so both outcomes
    // differ from the start.
    for (int i = 1; i <= 11; ++i) object(cam(i)).addProbe(); // one each, to see a removal
    // Set to the opposite of the expected state, so that the preset has a change to make.
    object("Grees").setActive(!c.grees);
    takeTrace();
    callOp(menu(), c.op);
    Lines expected = selected(c.chosen, c.others);
    expected.push_back("quality " + std::to_string(c.quality));
    for (int i = 1; i <= 11; ++i)
        expected.push_back((c.addsProbes ? "probe-add " : "probe-remove ") + cam(i));
    expected.push_back((c.grees ? "show " : "hide ") + std::string("Grees"));
    EXPECT_EQ(effects(takeTrace()), expected);
    EXPECT_EQ(rt().qualityLevel(), c.quality);
    for (int i = 1; i <= 11; ++i) EXPECT_EQ(object(cam(i)).probes(), c.addsProbes ? 2 : 0);
    // The preset's own number goes to the save script, and it is this number that Settingsave()
    // writes.
    EXPECT_EQ(save().SvGraphic, c.recorded);
    EXPECT_EQ(shown(c.otherSet), otherSet);
}

// Low, medium, good: position plus one is the number recorded in SvGraphic, which expectShows()
// relies on.
const std::vector<Option> kGfFirst = {
    {"buttGfLow", "imgGfLow"}, {"buttGfMed", "imgGfMed"}, {"ButtGfGood", "imgGfGood"}};
const std::vector<Option> kGfSecond = {
    {"DbuttGfLow", "DimgGfLow"}, {"DbuttGfMed", "DimgGfMed"}, {"DButtGfGood", "DimgGfGood"}};

// Each preset appears once for each set with the same effects. Low and medium both remove probes
// and differ in the quality level and the grass; only good adds probes.
INSTANTIATE_TEST_SUITE_P(
    Ops, Graphics,
    ::testing::Values(
        Preset{
            "buttGrfLow", kGfFirst[0], {kGfFirst[1], kGfFirst[2]}, kGfSecond, 1, false, false, 1},
        Preset{"buttGrfMed", kGfFirst[1], {kGfFirst[0], kGfFirst[2]}, kGfSecond, 2, false, true, 2},
        Preset{"buttGrfGood", kGfFirst[2], {kGfFirst[0], kGfFirst[1]}, kGfSecond, 5, true, true, 3},
        Preset{"DbuttGrfLow",
               kGfSecond[0],
               {kGfSecond[1], kGfSecond[2]},
               kGfFirst,
               1,
               false,
               false,
               1},
        Preset{
            "DbuttGrfMed", kGfSecond[1], {kGfSecond[0], kGfSecond[2]}, kGfFirst, 2, false, true, 2},
        Preset{"DbuttGrfGood",
               kGfSecond[2],
               {kGfSecond[0], kGfSecond[1]},
               kGfFirst,
               5,
               true,
               true,
               3}),
    [](const auto& p) { return std::string(p.param.op); });

// Probes are counted, not switched: 0 stays 0 after the first Low, two Goods make 2, Medium leaves
// 1, and two Lows leave 0. The second Good adds one even though that preset is already in force,
// and the last Low finds nothing to remove.
TEST_F(Settings, EachGoodAddsAProbeAndEachLowOrMediumRemovesOneIfThereIsOne) {
    Object& cam = object("Cam7");
    menu().buttGrfLow(); // none to remove
    EXPECT_EQ(cam.probes(), 0);
    menu().buttGrfGood();
    menu().DbuttGrfGood();
    EXPECT_EQ(cam.probes(), 2);
    menu().buttGrfMed();
    EXPECT_EQ(cam.probes(), 1);
    menu().DbuttGrfLow();
    menu().buttGrfLow();
    EXPECT_EQ(cam.probes(), 0);
    EXPECT_FALSE(object("Grees").activeSelf());
}

// ---- Music

const std::vector<Option> kMusic = {
    {"buttMu1", "imgMu1"}, {"buttMu2", "imgMu2"}, {"ButtMu3", "imgMu3"}};

TEST_F(Settings, FirstTrackKeepsPlayingWithoutARestart) {
    clip("music1").play();
    clip("music2").play();
    seconds(1);
    unselect(kMusic[0], {kMusic[1], kMusic[2]});
    takeTrace();
    // Compared with the count taken here, since the track has already been started before this
    // point.
    const int starts = clip("music1").starts();
    menu().buttMus1();
    // Just the other track is stopped. There is no play line for music1, which is what keeps it
    // running without a break.
    EXPECT_EQ(effects(takeTrace()),
              join(selected(kMusic[0], {kMusic[1], kMusic[2]}), {"stop music2"}));
    EXPECT_EQ(clip("music1").starts(), starts);
    EXPECT_TRUE(clip("music1").isPlaying());
    EXPECT_EQ(save().SvMusic, 1);
    // Not playing: it starts.
    clip("music1").stop();
    menu().buttMus1();
    EXPECT_EQ(clip("music1").starts(), starts + 1);
}

// Unlike the first track, this one is played again even when it is already running. The new play
// comes before the other track is stopped.
TEST_F(Settings, SecondTrackStartsAgainFromItsStart) {
    clip("music1").play();
    clip("music2").play();
    seconds(1);
    unselect(kMusic[1], {kMusic[0], kMusic[2]});
    takeTrace();
    menu().buttMus2();
    EXPECT_EQ(effects(takeTrace()),
              join(selected(kMusic[1], {kMusic[0], kMusic[2]}), {"play music2", "stop music1"}));
    // One start from the test above and one from the button.
    EXPECT_EQ(clip("music2").starts(), 2);
    EXPECT_EQ(save().SvMusic, 2);
}

// The third option is silence, recorded as 3 and not as 0, since 0 stands for never chosen.
TEST_F(Settings, MusicOffStopsBothTracks) {
    clip("music1").play();
    clip("music2").play();
    unselect(kMusic[2], {kMusic[0], kMusic[1]});
    takeTrace();
    menu().buttMus3();
    EXPECT_EQ(effects(takeTrace()),
              join(selected(kMusic[2], {kMusic[0], kMusic[1]}), {"stop music1", "stop music2"}));
    EXPECT_EQ(save().SvMusic, 3);
}

// ---- What a page of settings shows when it opens: the choice in force of each group

const std::vector<Option> kLook = {
    {"buttMuLow", "imgMuLow"}, {"buttMuStandard", "imgMuStandard"}, {"ButtMuFast", "imgMuFast"}};

class ChoicesInForce : public Settings {
protected:
    // Only the option in force (counted from 1; 0 for none) shows its image instead of its
    // button.
    void expectShows(const std::vector<Option>& group, int inForce) {
        // The options are counted from 1, so an inForce of 0 matches none of them, and each button
        // is expected visible with its image hidden.
        for (std::size_t i = 0; i < group.size(); ++i) {
            const bool chosen = static_cast<int>(i) + 1 == inForce;
            EXPECT_EQ(object(group[i].button).activeSelf(), !chosen) << group[i].button;
            EXPECT_EQ(object(group[i].image).activeSelf(), chosen) << group[i].image;
        }
    }
};

// The launch leaves the first option in force for language, graphics and music, and the second for
// the look. Each page is opened before its group is checked, because opening is what brings the
// widgets up to date.
TEST_F(ChoicesInForce, AFreshStoreShowsWhatTheLaunchPutInForce) {
    seconds(2); // past the stored settings, of which there are none
    menu().BtnMainmenuSetting();
    expectShows(kFirstSet, 1);
    expectShows(kGfFirst, 1);
    expectShows(kMusic, 1);
    menu().buttOpenSettingP2();
    expectShows(kLook, 2);
    menu().BtnStroyGame();
    menu().buttpftTxt();
    expectShows(kSecondSet, 1);
    menu().buttpftLanguage();
    expectShows(kGfSecond, 1);
}

// The two sets show one shared state but are not kept in step by the choice itself. The test goes
// both ways: choices on the second set appear on the first when its page opens, then choices on
// the first appear on the second.
TEST_F(ChoicesInForce, AChoiceMadeOnTheOtherSetShowsWhenThePageOpens) {
    menu().DbuttTurki();
    menu().DbuttGrfMed();
    expectShows(kGfFirst, 1); // the choice itself leaves the other set as it was
    menu().BtnMainmenuSetting();
    expectShows(kFirstSet, 2);
    expectShows(kGfFirst, 2);
    menu().buttFarsi();
    menu().buttGrfGood();
    menu().buttMus3();
    menu().btnCloseSetting();
    // Opening the language page refreshes the second set, which still showed Turki from the choice
    // made on it earlier.
    menu().buttpftTxt();
    expectShows(kSecondSet, 1);
    menu().buttpftLanguage();
    expectShows(kGfSecond, 3);
    menu().BtnMainmenuSetting();
    expectShows(kMusic, 3);
}

TEST_F(ChoicesInForce, ALookOfNoPresetShowsNoneUntilOneIsPicked) {
    menu().buttOpenSettingP2();
    expectShows(kLook, 2);
    menu().buttCloseSettingP2();
    // The values match no preset. The page reads the controller when it opens, not the last option
    // picked, so it shows none as chosen.
    scene().player()->setSensitivity(3, 3); // a controller configured between the presets
    menu().buttOpenSettingP2();
    expectShows(kLook, 0);
    menu().buttMuoFast();
    menu().buttCloseSettingP2();
    menu().buttOpenSettingP2();
    expectShows(kLook, 3);
}

} // namespace
} // namespace village::testing

namespace village::testing {
namespace {

// A first launch: nothing stored, so the menu's own start stays in force after the settings load.
TEST_F(GameTest, FirstLaunchPlaysTheFirstTrackInTheLowPresetWithTheScreenAwake) {
    // Two seconds take in the start of the scripts and the settings load at 1.5 seconds.
    seconds(2);
    EXPECT_TRUE(object("music1").clip()->isPlaying());
    // A single start: the load found no stored music and did not play the track again.
    EXPECT_EQ(object("music1").clip()->starts(), 1);
    // Level 1 belongs to the low preset, which also goes with no probes and no grass below.
    EXPECT_EQ(rt().qualityLevel(), 1);
    EXPECT_TRUE(object("panelMainMenu").activeSelf());
    EXPECT_TRUE(rt().device().screenAwake());
    EXPECT_EQ(object("Cam1").probes(), 0);
    EXPECT_FALSE(object("Grees").activeSelf());
}

// ---- The window, on the second page: its mode and its size, kept beside the desktop settings

class WindowSettingsPage : public Settings {
protected:
    // Runs after the base constructor has let the scripts start. The second page is reached
    // through the first, and the trace of opening them is dropped.
    WindowSettingsPage() {
        menu().BtnMainmenuSetting();
        menu().buttOpenSettingP2();
        takeTrace();
    }
    // Presses through the host instead of calling the menu, so a button that can't be clicked
    // fails the test. The fatal check leaves this helper alone, not the test that called it.
    void click(const char* button) { ASSERT_TRUE(host_->click(object(button))) << button; }
    std::string readout(const char* label) { return object(label).label()->text(); }
    const WindowChoice& chosen() { return rt().output().presentation().window; }
};

TEST_F(WindowSettingsPage, ResolutionGoesThroughTheSizesAndTellsTheHostEachTime) {
    EXPECT_EQ(readout("txtWindowMode"), "In a window");
    EXPECT_EQ(readout("txtResolution"), "Window size 1280x720");
    EXPECT_EQ(chosen().version, 0) << "no choice yet: the window stays as it opened";
    struct Step {
        int width, height;
        const char* shown;
    };
    // The sizes go round in a ring. From 1280x720 the first click gives the next larger, the third
    // wraps from the largest to 800x600, and the fourth is back at the start.
    const Step steps[] = {{1600, 900, "Window size 1600x900"},
                          {1920, 1080, "Window size 1920x1080"},
                          {800, 600, "Window size 800x600"},
                          {1280, 720, "Window size 1280x720"}};
    int version = 0;
    for (const Step& s : steps) {
        click("buttResolution");
        EXPECT_EQ(readout("txtResolution"), s.shown);
        EXPECT_EQ(store_->getInt(kWindowWidthKey), s.width);
        EXPECT_EQ(store_->getInt(kWindowHeightKey), s.height);
        // The version goes up by one with each click, from 1 to 4, which lets the host tell a new
        // choice from one it has already handled.
        EXPECT_EQ(chosen(), (WindowChoice{false, s.width, s.height, ++version}));
        EXPECT_EQ(readout("txtWindowMode"), "In a window");
    }
    // Choosing a size stores the two size keys alone, so the mode stays at its default.
    EXPECT_FALSE(store_->has(kFullscreenKey)) << "the mode was not touched";
    const std::string trace = takeTrace();
    EXPECT_NE(trace.find("pref-set DeskWindowWidth 1600"), std::string::npos) << trace;
}

// Mode and size share one version counter, and each change carries the other's current value with
// it. That is how the size picked in full screen, 1600x900, comes back with the window.
TEST_F(WindowSettingsPage, WindowModeSwitchesAndKeepsTheSizeForTheWayBack) {
    click("buttWindowMode");
    EXPECT_EQ(readout("txtWindowMode"), "Full screen");
    EXPECT_EQ(store_->getInt(kFullscreenKey), 1);
    EXPECT_EQ(chosen(), (WindowChoice{true, 1280, 720, 1}));
    click("buttResolution"); // the size for when it is a window again
    EXPECT_EQ(chosen(), (WindowChoice{true, 1600, 900, 2}));
    EXPECT_EQ(readout("txtWindowMode"), "Full screen");
    click("buttWindowMode");
    EXPECT_EQ(readout("txtWindowMode"), "In a window");
    // A window that was chosen is stored as 2, which differs from having no key, the state before
    // any choice.
    EXPECT_EQ(store_->getInt(kFullscreenKey), 2);
    EXPECT_EQ(chosen(), (WindowChoice{false, 1600, 900, 3}));
    launch(); // the next start shows what is stored
    // One frame after the launch the labels already show the stored values; the page doesn't have
    // to be opened first.
    frames(1);
    EXPECT_EQ(readout("txtResolution"), "Window size 1600x900");
    EXPECT_EQ(readout("txtWindowMode"), "In a window");
}

// A display too small for the size asked for: the desktop stores the nearest size it holds,
// and the next click goes on past the size asked for, round to the smallest.
TEST_F(WindowSettingsPage, ASizeTheDisplayCutDownGoesOnPastTheOneAskedFor) {
    // Writes to the store as the desktop would after the window came out smaller. 1278 is just
    // below 1280, so stepping on from the stored size would lead to 1280x720 each time and the
    // larger sizes would come round again without end.
    const auto cut = [&] {
        store_->setInt(kWindowWidthKey, 1278);
        store_->setInt(kWindowHeightKey, 695);
    };
    click("buttResolution");
    EXPECT_EQ(chosen().width, 1600);
    cut();
    // The size asked for was 1600x900, so the step goes on to 1920 even though the store says
    // 1278.
    click("buttResolution");
    EXPECT_EQ(chosen().width, 1920);
    cut();
    click("buttResolution");
    EXPECT_EQ(readout("txtResolution"), "Window size 800x600");
    click("buttResolution");
    EXPECT_EQ(readout("txtResolution"), "Window size 1280x720");
}

// The desktop writes the store on F11 and when the display is too small; the page shows it.
TEST_F(WindowSettingsPage, WhatTheDesktopStoresShowsAndASizeOfItsOwnGoesToTheNextLarger) {
    store_->setInt(kFullscreenKey, 1);
    store_->setInt(kWindowWidthKey, 1400);
    store_->setInt(kWindowHeightKey, 1000);
    // The page takes up a change made in the store within one frame, without a click.
    frames(1);
    EXPECT_EQ(readout("txtWindowMode"), "Full screen");
    EXPECT_EQ(readout("txtResolution"), "Window size 1400x1000");
    // A size outside the ring joins it at the next larger entry: 1400x1000 goes to 1600x900,
    // although that is lower in height.
    click("buttResolution");
    EXPECT_EQ(readout("txtResolution"), "Window size 1600x900");
    store_->setInt(kWindowWidthKey, 2560);
    store_->setInt(kWindowHeightKey, 1440);
    // No frame runs between the store's change and this click, so the click reads the store
    // itself. Going on from the 1600x900 last shown would have given 1920x1080.
    click("buttResolution"); // larger than any: back to the smallest
    EXPECT_EQ(readout("txtResolution"), "Window size 800x600");
    // The width alone is damaged, yet the height stored by the last click, 600, is dropped with
    // it: the default is taken as a pair.
    store_->setInt(kWindowWidthKey, 99999); // damaged: read as the default size
    frames(1);
    EXPECT_EQ(readout("txtResolution"), "Window size 1280x720");
}

} // namespace
} // namespace village::testing
