// The menu's screens: the moves between them as one table, the first-run pages' last step in
// its order, the loading pictures, the race music's buttons, the look presets and the links.

#include "engine/controller.h"
#include "game_fixture.h"
#include "menu/MyketReview.h"
#include "menu/scMenu.h"
#include "player/scPlayer.h"
#include "race/scOnline.h"
#include "script_fields.h"
#include "state/scSave.h"

namespace village::testing {
namespace {

using Lines = std::vector<std::string>;

// The game as it launches, its scripts started.
class Menu : public GameTest {
protected:
    // Passing true keeps the main menu's camera on screen, which the fixture otherwise hides after
    // boot. The one frame lets the scripts start, and the trace they wrote is dropped so that a
    // test's first takeTrace holds only what the test itself caused.
    Menu() : GameTest(true) {
        frames(1);
        takeTrace();
    }
    scMenu& menu() { return script<scMenu>(); }
    // Reads the object's own flag and ignores its parents, so a panel inside a hidden one can
    // still count as shown.
    bool shown(const char* name) { return object(name).activeSelf(); }
};

// ---- Moves between the screens

struct Move {
    // Becomes the test's name through the generator at the end of the table, so it must be unique
    // and made of letters and digits.
    const char* name;
    int firstRunDone;   // the marker as loaded
    bool raceOn;        // the race script's activeOnlineGame
    const char* before; // operations run first, separated by spaces
    // The operation under test. It runs after those in before, and the screens are looked at only
    // once it has returned.
    const char* op;
    // Only the objects listed here are checked. An empty list checks nothing, and a panel in
    // neither list may be in either state.
    Lines shownAfter, hiddenAfter;
    const char* camera; // on screen afterwards
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const Move& m, std::ostream* os) {
    *os << m.name;
}

// Each row gets a fixture of its own, with a new memory store and a newly booted game, so no row
// sees what another one changed.
class Moves : public Menu, public ::testing::WithParamInterface<Move> {};

TEST_P(Moves, LeaveTheScreensAsTheyShould) {
    const Move& m = GetParam();
    // Both fields are set after the scripts' first frame and before any operation, so the
    // operations meet the row's values and not those the start left behind.
    script<scSave>().SvPanelStarttxt = m.firstRunDone;
    script<scOnline>().activeOnlineGame = m.raceOn;
    std::istringstream before(m.before);
    // Splits at white space and runs the names from left to right; an empty string runs none. The
    // test runs no frames between operations, so timed changes, such as the loading panel closing
    // after 5 s, have not happened when the screens are checked.
    for (std::string op; before >> op;) callOp(menu(), op);
    callOp(menu(), m.op);
    for (const std::string& n : m.shownAfter) EXPECT_TRUE(shown(n.c_str())) << n << " hidden";
    for (const std::string& n : m.hiddenAfter) EXPECT_FALSE(shown(n.c_str())) << n << " shown";
    EXPECT_EQ(scene().screenCamera()->name(), m.camera);
}

// The first two rows differ only in the marker: with 0 the story button opens the first page over
// the main menu and camMenu stays on screen, with 1 it goes straight to the loading panel and
// camMain takes over. The two pause rows likewise differ only in raceOn, which picks the panel.
// Rows that start deeper in the menu reach their place through before, as a player would.
INSTANTIATE_TEST_SUITE_P(
    Table, Moves,
    ::testing::Values(Move{"FirstStoryStartShowsTheFirstPage",
                           0,
                           false,
                           "",
                           "BtnStroyGame",
                           {"pftTxt", "panelMainMenu"},
                           {"panelLoading"},
                           "camMenu"},
                      Move{"StoryStartGoesToTheLoadingPanel",
                           1,
                           false,
                           "",
                           "BtnStroyGame",
                           {"panelLoading"},
                           {"pftTxt", "panelMainMenu", "camMenu"},
                           "camMain"},
                      Move{"LastFirstRunPageGoesToTheLoadingPanel",
                           0,
                           false,
                           "BtnStroyGame buttpftTxt buttpftLanguage",
                           "buttpftGraphic",
                           {"panelLoading"},
                           {"pftTxt", "pftLanguage", "pftGraphic", "panelMainMenu"},
                           "camMain"},
                      Move{"PauseInAStory",
                           1,
                           false,
                           "BtnStroyGame",
                           "btnOpenPauseMenu",
                           {"Panelpause"},
                           {"PanelpauseOnline"},
                           "camMain"},
                      Move{"PauseInARace",
                           1,
                           true,
                           "BtnStroyGame",
                           "btnOpenPauseMenu",
                           {"PanelpauseOnline"},
                           {"Panelpause"},
                           "camMain"},
                      Move{"PauseClosed",
                           1,
                           false,
                           "BtnStroyGame btnOpenPauseMenu",
                           "btnClosePauseMenu",
                           {},
                           {"Panelpause"},
                           "camMain"},
                      Move{"SaveLeavesTheNotice",
                           1,
                           false,
                           "BtnStroyGame btnOpenPauseMenu",
                           "btnSave",
                           {"txtSaved"},
                           {"Panelpause"},
                           "camMain"},
                      Move{"BackToTheMainMenu",
                           1,
                           false,
                           "BtnStroyGame btnOpenPauseMenu",
                           "BtnGoMainMenu",
                           {"panelMainMenu", "camMenu"},
                           {"Panelpause"},
                           "camMenu"},
                      Move{"SidePanelOverTheMainMenu",
                           1,
                           false,
                           "BtnMainmenuSetting",
                           "buttOpenSettingP2",
                           {"panelMainMenu", "panelSetting", "panelSettingPage2"},
                           {},
                           "camMenu"}),
    [](const auto& p) { return std::string(p.param.name); });

// Each side panel's close operation undoes its open one and touches nothing else.
TEST_F(Menu, EverySidePanelClosesAgain) {
    // Each row holds the open operation, the close operation, the panel, and the further show and
    // hide lines expected on opening. The rows share one game and run in order, so a row starts
    // from the state the earlier ones left.
    const std::tuple<const char*, const char*, const char*, Lines> panels[] = {
        // The settings pages first show the choices in force that they do not show yet.
        {"BtnMainmenuSetting",
         "btnCloseSetting",
         "panelSetting",
         {"hide buttFa", "show imgFa", "hide buttMu1", "show imgMu1"}},
        {"buttOpenSettingP2",
         "buttCloseSettingP2",
         "panelSettingPage2",
         {"hide buttMuStandard", "show imgMuStandard"}},
        {"BtnExtra", "btnCloseExtra", "panelExtra", {}},
        {"BtnHelp", "btnCloseHelp", "panelHelp", {}},
        {"BtnMaker", "btnCloseMaker", "panelMaker", {}},
        {"buttOpenwlkhelp", "buttClosewlkhelp", "panelWlkHelp", {}},
    };
    for (const auto& [open, close, panel, marks] : panels) {
        SCOPED_TRACE(panel);
        callOp(menu(), open);
        // The extras panel also writes its two counters as it opens.
        Lines opened{std::string("show ") + panel};
        // The order counts: the panel is shown first and its marks change after that. For
        // panelSetting this makes five lines, for panelHelp just one.
        opened.insert(opened.end(), marks.begin(), marks.end());
        EXPECT_EQ(effects(takeTrace(), {"call", "text"}), opened);
        callOp(menu(), close);
        // The takeTrace after opening emptied the trace, so this one covers the close alone.
        // Comparing the whole list makes any further show or hide a failure.
        EXPECT_EQ(effects(takeTrace()), Lines{std::string("hide ") + panel});
    }
    // The message panel is shown by hand here, so only its close operation is under test.
    object("PanelMassage").show();
    menu().buttCloseMassagePanel();
    EXPECT_FALSE(shown("PanelMassage"));
}

// ---- The last first-run page: its seven steps in order

TEST_F(Menu, LastFirstRunPageRunsItsStepsInOrder) {
    menu().BtnStroyGame();
    menu().buttpftTxt();
    menu().buttpftLanguage();
    menu().DbuttTurki();
    // Fixes the draw that the loading panel makes, so that the last expected line, "draw int 0 12
    // 3", is the same in every run.
    rt().random().force(3, "test");
    takeTrace();
    menu().buttpftGraphic();
    Lines t = effects(takeTrace(), {"commit"});
    // The settings are written first and the first-run marker after them. Then the menu's camera
    // and panel go, the new game's starting values are written, and the loading panel comes up and
    // draws its picture.
    const Lines steps = {
        "hide pftGraphic",      "pref-set SvLanguage 2",      "pref-set SvGraphic 1",
        "pref-set SvMusic 0",   "pref-set SvPanelStarttxt 1", "hide camMenu",
        "hide panelMainMenu",   "pref-set SVendNumber 0",     "pref-set SVscore 20",
        "pref-set SVsecFind 0", "pref-set SVgoldCup 0",       "show panelLoading",
        "draw int 0 12 3",
    };
    // Has to stop the test when lines are missing, because the iterator range below would run past
    // the end of t. Only the beginning of the trace is compared; lines after these steps are
    // allowed.
    ASSERT_GE(t.size(), steps.size());
    EXPECT_EQ(Lines(t.begin(), t.begin() + static_cast<long>(steps.size())), steps);
    EXPECT_EQ(menu().score, 20);
    // The restore that the load started comes one second later.
    script<scPlayer>().pirTalk = 2;
    // One second is 50 frames. pirTalk was set to 2 just before, so finding 0 afterwards shows
    // that the restore really wrote it.
    seconds(1);
    EXPECT_EQ(script<scPlayer>().pirTalk, 0);
}

// ---- The loading panel's pictures

TEST_F(Menu, LoadingDrawPicksOnePictureOrLeavesThemAsTheyAre) {
    // One digit for each picture from imgL1 to imgL11, 1 when shown, so a single comparison also
    // catches a second picture left on.
    auto pictures = [&] {
        std::string s;
        for (int i = 1; i <= 11; ++i) s += shown(("imgL" + std::to_string(i)).c_str()) ? '1' : '0';
        return s;
    };
    const std::string asScene = pictures();
    EXPECT_EQ(asScene, "10000000000");
    // The rows build on each other. A draw of 0 keeps the picture already there: imgL1 in the
    // first row, but imgL11 in the third, after the draw of 11. A draw of 5 then swaps imgL11 for
    // imgL5.
    for (auto [draw, after] : {std::pair{0, "10000000000"},
                               {11, "00000000001"},
                               {0, "00000000001"},
                               {5, "00001000000"}}) {
        rt().random().force(draw, "test");
        menu().panelLoadingNG();
        EXPECT_EQ(pictures(), after) << "draw " << draw;
    }
    EXPECT_TRUE(shown("panelLoading"));
    // No frame ran between the four loadings, so they all began at the same time. This makes 245
    // frames and the next step 10 more, which puts the end of the 5 s, frame 250, between the two
    // checks.
    seconds(4.9);
    EXPECT_TRUE(shown("panelLoading")); // the last loading's 5 s are not over
    seconds(0.2);
    EXPECT_FALSE(shown("panelLoading"));
}

// ---- The race music, outside the stored settings

TEST_F(Menu, RaceMusicButtons) {
    Clip& music3 = *object("music3").clip();
    menu().buttPlayMusi3();
    EXPECT_TRUE(shown("buttStopMusic3"));
    EXPECT_TRUE(music3.isPlaying());
    menu().buttPlayMusi3(); // again: from the start
    // isPlaying alone could not tell a restart from a track that simply played on, so the starts
    // are counted.
    EXPECT_EQ(music3.starts(), 2);
    menu().buttStopMusi3();
    EXPECT_FALSE(shown("buttStopMusic3"));
    EXPECT_FALSE(music3.isPlaying());
    menu().buttStopMusi3(); // stopping what is not playing changes nothing
    EXPECT_FALSE(music3.isPlaying());
    EXPECT_EQ(script<scSave>().SvMusic, 0);
    EXPECT_TRUE(object("music1").clip()->isPlaying()); // the menu's track plays on
}

// ---- Look sensitivity

struct Look {
    const char* op;
    // The two widgets of a preset take turns: the button shows while the preset can be picked, the
    // image while it is the one in force.
    const char *button, *image;
    float horizontal, vertical;
};

TEST_F(Menu, LookPresetsWriteTheControllerAndSelectTheirWidgets) {
    const FirstPersonController& c = *scene().player();
    // The controller's own, the standard preset's, until a preset is picked
    EXPECT_FLOAT_EQ(c.xSensitivity(), 4.0f);
    EXPECT_FLOAT_EQ(c.ySensitivity(), 2.0f);
    // The fast preset comes last, so the controller stands at 6 and 3 when buttDefault is called
    // and the return to 4 below is a real change.
    const Look looks[] = {{"buttMuoLow", "buttMuLow", "imgMuLow", 2, 1},
                          {"buttMuoStandard", "buttMuStandard", "imgMuStandard", 4, 2},
                          {"buttMuoFast", "ButtMuFast", "imgMuFast", 6, 3}};
    for (const Look& l : looks) {
        SCOPED_TRACE(l.op);
        callOp(menu(), l.op);
        EXPECT_FLOAT_EQ(c.xSensitivity(), l.horizontal);
        EXPECT_FLOAT_EQ(c.ySensitivity(), l.vertical);
        // Rows are told apart by address. After buttMuoLow, imgMuLow is shown and buttMuLow
        // hidden, while the other two presets show their buttons and hide their images.
        for (const Look& o : looks) {
            EXPECT_EQ(shown(o.button), &o != &l) << o.button;
            EXPECT_EQ(shown(o.image), &o == &l) << o.image;
        }
    }
    EXPECT_FALSE(store_->has("SvMuo")); // nothing of it is stored
    takeTrace();
    menu().buttDefault();
    // rfind from position 0 returns 0 only when the line begins with "pref-", so any other result
    // means the line is no store access.
    for (const std::string& line : effects(takeTrace())) // the defaults are not saved
        EXPECT_NE(line.rfind("pref-", 0), 0u) << line;
    EXPECT_FLOAT_EQ(c.xSensitivity(), 4.0f);
    EXPECT_EQ(script<scPlayer>().Language, 1);
    EXPECT_EQ(rt().qualityLevel(), 1);
}

// ---- The profile name

// The input keeps what a panel can show (16 characters) and only text; the rest as typed.
TEST_F(Menu, ProfileNameIsTakenAsTyped) {
    // What was typed, then the name expected. The limit counts characters, not bytes: 15 letters
    // and one two-byte character fit, though they take 17 bytes. A byte that is not valid UTF-8
    // turns into the replacement character.
    const std::pair<std::string, std::string> typed[] = {
        {"  Ali  ", "  Ali  "},
        {"", ""},
        {"\xd8\xb9\xd9\x84\xdb\x8c", "\xd8\xb9\xd9\x84\xdb\x8c"},
        {std::string(300, 'n'), std::string(16, 'n')},
        {std::string(20, 'n') + "\xd8\xb9", std::string(16, 'n')},
        {std::string(15, 'n') + "\xd8\xb9\xd9\x84", std::string(15, 'n') + "\xd8\xb9"},
        {"Ali\xff", "Ali\xef\xbf\xbd"},
    };
    for (const auto& [keys, name] : typed) {
        // Shown again in every round, so that the last check proves this round's buttProfile
        // closed it.
        object("PanelProfile").show();
        object("textFromInput").input()->setText(keys);
        menu().buttProfile();
        EXPECT_EQ(object("txtYourName").label()->text(), name);
        EXPECT_EQ(object("txtYourName2").label()->text(), name);
        EXPECT_EQ(script<scOnline>().playerName, name);
        ASSERT_TRUE(store_->has("SvYourName"));
        EXPECT_EQ(store_->getString("SvYourName"), name);
        EXPECT_FALSE(shown("PanelProfile"));
    }
}

// ---- Links, the review page and the exit

TEST_F(Menu, LinksAndTheReviewGoToTheDevice) {
    menu().BtnVote();
    // traced empties the trace as it looks, so each stretch of the trace can be asked only one
    // question. The next call sees just what came after this one.
    EXPECT_TRUE(traced("open-url \"https://"));
    MyketReview::OpenReview(rt().device());
    EXPECT_EQ(rt().device().lastOpened(), "myket://comment?id=com.village.game");
    EXPECT_TRUE(traced("intent \"android.intent.action.VIEW\" \"myket://comment?id="));
}

TEST_F(Menu, ExitCommitsTheStoreAndRunsNoMoreFrames) {
    menu().buttTurki();
    menu().buttSaveSetting();
    menu().btnExitOfGame();
    EXPECT_TRUE(rt().quitting());
    // Taken after the exit, so the frames that follow must leave the clock exactly here.
    const Time at = rt().now();
    frames(3);
    EXPECT_EQ(rt().now(), at);
    EXPECT_TRUE(traced("quit"));
}

// Only the web's schemes and the store app's reach the platform, and nothing with a space or
// control character that an opener could split.
TEST_F(Menu, OnlyWebAndStoreLinksAreOpened) {
    // The scheme is matched without regard to case, as the second row shows. An accepted scheme is
    // not enough: the rows with a space and with a line break begin like the first one and are
    // still refused.
    const std::pair<const char*, bool> urls[] = {
        {"https://example.org/a?b=c", true},
        {"HTTP://example.org", true},
        {"myket://comment?id=x", true},
        {"file:///etc/passwd", false},
        {"javascript://alert(1)", false},
        {"--help", false},
        {"https://a.org/ --new-window", false},
        {"https://a.org/\nx", false},
        {"", false},
    };
    for (auto [url, ok] : urls) {
        EXPECT_EQ(rt().device().openable(url), ok) << url;
        rt().device().openUrl(url);
        // Compares both ways: an accepted link must be the last one opened, and a refused one must
        // not be. The empty link comes after accepted ones, so a link opened earlier can stand in
        // lastOpened by then.
        EXPECT_EQ(rt().device().lastOpened() == url, ok) << url;
    }
}

} // namespace
} // namespace village::testing
