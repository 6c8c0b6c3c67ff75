// The desktop game: the player's hands into the virtual input and into a recording, the command's
// options, and the game itself played under a virtual display, its pictures checked for what
// must be on them.

#include "app/play_command.h"
#include "app/scenario.h"
#include "desktop/hands.h"
#include "desktop/irr.h"
#include "desktop/recorder.h"
#include "engine/store/sqlite_store.h"
#include "engine/window_settings.h"
#include "tests/support/virtual_display.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace village::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// A frame as the runtime runs it: the hands fill the input, then it is sampled.
void frame(Hands& hands, Input& in, Recorder& rec) {
    hands.poll(in);
    in.sample();
    rec.frameRan();
}

TEST(Hands, KeysAxesAndTapsReachTheInputAndTheRecording) {
    Hands hands(false);
    Recorder rec(7);
    hands.setRecorder(&rec);
    Input in;
    hands.key(irr::KEY_KEY_W, true);
    frame(hands, in, rec);
    EXPECT_EQ(in.axis(Axis::Vertical), 1.0f);
    // A tap between two frames is held for one frame, so the game sees it go down.
    hands.key(irr::KEY_KEY_T, true);
    hands.key(irr::KEY_KEY_T, false);
    frame(hands, in, rec);
    EXPECT_TRUE(in.wentDown(Key::T));
    frame(hands, in, rec);
    EXPECT_TRUE(in.wentUp(Key::T));
    hands.key(irr::KEY_KEY_W, false);
    hands.key(irr::KEY_LEFT, true);
    hands.mouseMoved(5, -3);
    frame(hands, in, rec);
    EXPECT_EQ(in.axis(Axis::Vertical), 0.0f);
    EXPECT_EQ(in.axis(Axis::Horizontal), -1.0f);
    EXPECT_FLOAT_EQ(in.axis(Axis::MouseX), 0.5f);
    EXPECT_FLOAT_EQ(in.axis(Axis::MouseY), 0.3f);
    frame(hands, in, rec);
    EXPECT_EQ(in.axis(Axis::MouseX), 0.0f); // a look is a delta of one frame
    // P is the developer's key: without --dev it never reaches the game.
    hands.key(irr::KEY_KEY_P, true);
    frame(hands, in, rec);
    EXPECT_FALSE(in.held(Key::P));

    const std::string text = rec.text();
    EXPECT_EQ(text, "# Recorded with village play; replay with: village run --seed 7 FILE.scn\n"
                    "axis Vertical 1\n"
                    "frames 1\n"
                    "hold T\n"
                    "frames 1\n"
                    "release T\n"
                    "frames 1\n"
                    "axis Vertical 0\n"
                    "axis Horizontal -1\n"
                    "axis MouseX 0.5\n"
                    "axis MouseY 0.3\n"
                    "frames 1\n"
                    "axis MouseX 0\n"
                    "axis MouseY 0\n"
                    "frames 2\n");
    std::vector<std::string> problems;
    parseScenario("rec.scn", text, problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

// The look gathered over the drawn frames (mouse, Q and E) is the one MouseX of the next
// simulation frame; Escape is a key of the game.
TEST(Hands, TheLookOfTheDrawnFramesIsSummedIntoOneFrameAndEscapeIsAKey) {
    Hands hands(false);
    Recorder rec(1);
    Input in;
    hands.mouseMoved(10, 0);
    hands.turnFor(0.01);
    hands.key(irr::KEY_KEY_E, true);
    hands.turnFor(0.02); // a turn of 50 units a second, for 20 ms
    EXPECT_FLOAT_EQ(hands.pendingLookX(), 2.0f);
    hands.key(irr::KEY_ESCAPE, true);
    frame(hands, in, rec);
    EXPECT_FLOAT_EQ(in.axis(Axis::MouseX), 2.0f);
    EXPECT_TRUE(in.wentDown(Key::Escape));
    EXPECT_EQ(hands.pendingLookX(), 0.0f);
    hands.key(irr::KEY_KEY_E, false);
    hands.key(irr::KEY_KEY_Q, true);
    hands.turnFor(0.02);
    frame(hands, in, rec);
    EXPECT_FLOAT_EQ(in.axis(Axis::MouseX), -1.0f);
    // The focus goes: nothing stays held, and nothing turns on.
    hands.releaseAll();
    hands.turnFor(0.02);
    frame(hands, in, rec);
    EXPECT_EQ(in.axis(Axis::MouseX), 0.0f);
    EXPECT_FALSE(in.held(Key::Escape));
}

TEST(WindowSettings, AreKeptBesideTheOtherDesktopSettingsAndBadOnesReadAsTheDefault) {
    auto store = makeMemoryStore();
    EXPECT_EQ(readWindow(*store), (WindowSettings{1280, 720, false}));
    saveWindow(*store, {1280, 720, false});
    EXPECT_TRUE(store->entries().empty()) << "nothing changed, nothing written";
    saveWindow(*store, {1024, 600, true});
    EXPECT_EQ(readWindow(*store), (WindowSettings{1024, 600, true}));
    store->setInt("DeskWindowWidth", 100000);
    EXPECT_EQ(readWindow(*store), (WindowSettings{1280, 720, true}));
}

TEST(Recorder, ClicksAndTypedTextsReadBackAsScenarioCommands) {
    Recorder rec(1);
    rec.frameRan();
    rec.click("buttRace");
    rec.typed("nameInput", "Ali \"the\" \\ smith");
    std::vector<std::string> problems;
    const Scenario s = parseScenario("rec.scn", rec.text(), problems);
    ASSERT_TRUE(problems.empty()) << problems.front();
    ASSERT_EQ(s.commands.size(), 3u);
    EXPECT_EQ(s.commands[2].text(1), "Ali \"the\" \\ smith");
}

struct BadOptions {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

class PlayOptionsProblems : public ::testing::TestWithParam<BadOptions> {};

TEST_P(PlayOptionsProblems, AreToldInOneLine) {
    std::ostringstream out, err;
    EXPECT_EQ(playCommand(GetParam().args, out, err), 2);
    const std::string said = err.str();
    EXPECT_THAT(said, HasSubstr(GetParam().message));
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Args, PlayOptionsProblems,
    ::testing::Values(
        BadOptions{"unknown", {"--fast"}, "unknown option --fast"},
        BadOptions{"window", {"--window", "big"}, "--window: a size WxH"},
        BadOptions{"tinyWindow", {"--window", "10x10"}, "--window: a size WxH"},
        BadOptions{"tinyWidth", {"--width", "10"}, "--width: a whole number from 320 to 7680"},
        BadOptions{"screenshot", {"--screenshot", "shot.png"}, "SECONDS=FILE.png"},
        BadOptions{"quitAt", {"--quit-at", "-1"}, "--quit-at: seconds"},
        BadOptions{"seedMissing", {"--seed"}, "--seed: 1 required N missing"},
        BadOptions{"recordAScenario",
                   {"--scenario", "a.scn", "--record", "b.scn"},
                   "--scenario excludes --record"}),
    [](const auto& param) { return std::string(param.param.name); });

// ---- Played under a virtual display

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Pictures read back through Irrlicht's own loader, on its null driver (no window).
class Picture {
public:
    explicit Picture(const fs::path& file) {
        device_ = irr::createDevice(irr::video::EDT_NULL);
        if (device_) image_ = device_->getVideoDriver()->createImageFromFile(file.c_str());
    }
    ~Picture() {
        if (image_) image_->drop();
        if (device_) device_->drop();
    }
    bool loaded() const { return image_ != nullptr; }
    irr::video::SColor at(int x, int y) const {
        return image_->getPixel(static_cast<irr::u32>(x), static_cast<irr::u32>(y));
    }
    // How far two pictures differ over a region, 0 to 255 per channel on average.
    double difference(const Picture& other, int x0, int y0, int x1, int y1) const {
        double sum = 0;
        int n = 0;
        for (int y = y0; y < y1; y += 4)
            for (int x = x0; x < x1; x += 4, ++n) {
                const auto a = at(x, y), b = other.at(x, y);
                sum += std::abs(static_cast<int>(a.getRed()) - static_cast<int>(b.getRed())) +
                       std::abs(static_cast<int>(a.getGreen()) - static_cast<int>(b.getGreen())) +
                       std::abs(static_cast<int>(a.getBlue()) - static_cast<int>(b.getBlue()));
            }
        return sum / (3.0 * n);
    }

private:
    irr::IrrlichtDevice* device_ = nullptr;
    irr::video::IImage* image_ = nullptr;
};

class Played : public ::testing::Test {
protected:
    void SetUp() override {
        if (!havePrograms({"xvfb-run"}))
            GTEST_SKIP() << "no virtual display (xvfb-run) on this machine";
        dir = fs::temp_directory_path() / ("village-play-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    // Runs a command line, its standard output kept; returns its exit status.
    int run(const std::string& cmd, std::string& out) {
        const fs::path o = dir / "out.txt";
        const int status =
            std::system((cmd + " > " + o.string() + " 2> " + (dir / "err.txt").string()).c_str());
        out = slurp(o);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int play(const std::string& args, std::string& out,
             const std::string& renderer = "--software") {
        return run(onVirtualDisplay(std::string(VILLAGE_BIN) + " play " + renderer + " " + args),
                   out);
    }
    fs::path dir;
};

// The demo walk, played in a window: its checks hold, its trace is the runner's, the main menu's
// button is where the layout puts it, and the view moves as the player walks.
TEST_F(Played, TheDemoLooksAndRunsAsTheRunnerPlaysIt) {
    const std::string demo = std::string(VILLAGE_ASSETS) + "/scenarios/demo.scn";
    std::string out;
    const int status = play("--scenario " + demo + " --trace " + (dir / "play.trace").string() +
                                " --screenshot 0.02=" + (dir / "menu.png").string() +
                                " --screenshot 1.06=" + (dir / "start.png").string() +
                                " --screenshot 3.5=" + (dir / "walked.png").string(),
                            out);
    if (status == 2 && slurp(dir / "err.txt").find("cannot open a window") != std::string::npos)
        GTEST_SKIP() << "no display could be made";
    ASSERT_EQ(status, 0) << slurp(dir / "err.txt");
    EXPECT_THAT(out, HasSubstr("1 passed, 0 failed"));
    std::string ignored;
    ASSERT_EQ(
        run(std::string(VILLAGE_BIN) + " run --trace " + (dir / "run.trace").string() + " " + demo,
            ignored),
        0);
    EXPECT_EQ(slurp(dir / "play.trace"), slurp(dir / "run.trace"));

    Picture menu(dir / "menu.png"), start(dir / "start.png"), walked(dir / "walked.png");
    ASSERT_TRUE(menu.loaded() && start.loaded() && walked.loaded());
    // The story button heads the main menu's panel: an amber button face on the panel's
    // blue-grey.
    const auto button = menu.at(640, 157), panel = menu.at(452, 420);
    EXPECT_GT(button.getRed(), button.getBlue() + 60);
    EXPECT_GT(panel.getBlue(), panel.getRed());
    // Above the panels the sky; beside the loading card, the village moves past as the player
    // walks.
    const auto sky = menu.at(640, 40);
    EXPECT_GT(sky.getBlue(), sky.getRed());
    EXPECT_GT(start.difference(walked, 0, 100, 156, 620), 8.0);
}

// How much of a picture shows a colour of the given proportions (a person's clothes, shaded),
// under its top 270 rows: the sky's haze above the houses is of a grey-blue robe's hue.
double share(const Picture& p, double greenPerRed, double bluePerRed) {
    int hits = 0, all = 0;
    for (int y = 270; y < 720; y += 4)
        for (int x = 0; x < 1280; x += 4, ++all) {
            const auto c = p.at(x, y);
            const double r = c.getRed();
            if (r > 50 && std::abs(c.getGreen() / r - greenPerRed) < 0.06 &&
                std::abs(c.getBlue() / r - bluePerRed) < 0.07)
                ++hits;
        }
    return static_cast<double>(hits) / all;
}

// A conversation cuts from the talk camera over the player's shoulder to the speaker's
// close-up: the picture changes, and Pir's grey-blue robe fills much more of it.
TEST_F(Played, TheConversationCutsToTheSpeakersCloseUp) {
    const fs::path scn = dir / "talk.scn";
    std::ofstream(scn) << "pref set SvPanelStarttxt 1\nframes 1\nclick BtnStroyGame\nwait 6\n"
                          "goto pirTrig\nframes 1\npress T\nexpect camera camTalk\nwait 4.5\n"
                          "expect camera camPir\nwait 1\n";
    std::string out;
    const int status =
        play("--scenario " + scn.string() + " --screenshot 7=" + (dir / "talk.png").string() +
                 " --screenshot 11=" + (dir / "close.png").string(),
             out);
    if (status == 2 && slurp(dir / "err.txt").find("cannot open a window") != std::string::npos)
        GTEST_SKIP() << "no display could be made";
    ASSERT_EQ(status, 0) << slurp(dir / "err.txt") << out;
    Picture talk(dir / "talk.png"), close(dir / "close.png");
    ASSERT_TRUE(talk.loaded() && close.loaded());
    EXPECT_GT(talk.difference(close, 0, 0, 1280, 720), 15.0);
    // Pir's robe, its cloth tinted #a8b8c8 in the light of the sun.
    const double far = share(talk, 1.1, 1.2), near = share(close, 1.1, 1.2);
    EXPECT_GT(near, 0.04);
    EXPECT_GT(near, 2 * far);
}

// A scenario stopped by --quit-at is not passed: its later checks never ran. The simulated time
// counts over the restart the scenario makes.
TEST_F(Played, AScenarioCutShortSaysSoAndCountsItsWholeTime) {
    const fs::path scn = dir / "cut.scn";
    std::ofstream(scn) << "wait 0.5\nrestart\nwait 0.5\nexpect camera nothing\n";
    std::string out;
    const int status = play("--scenario " + scn.string() + " --quit-at 0.8 --stats", out);
    if (status == 2 && slurp(dir / "err.txt").find("cannot open a window") != std::string::npos)
        GTEST_SKIP() << "no display could be made";
    EXPECT_EQ(status, 0) << slurp(dir / "err.txt");
    EXPECT_THAT(out, HasSubstr(scn.string() + ": cut at 0.80 s, before its end (--quit-at)"));
    EXPECT_THAT(out, Not(HasSubstr("passed")));
    EXPECT_THAT(out, HasSubstr("simulated 0.8 s"));
}

// A look naming art that is not there stops the game at load with the look's line, one line
// for each fault; the runner, which draws nothing, plays the same scene.
TEST_F(Played, ALookNamingMissingArtStopsTheGameWithItsLine) {
    const fs::path assets = dir / "assets";
    fs::copy(VILLAGE_ASSETS, assets, fs::copy_options::recursive);
    const fs::path scene = assets / "scene0.toml";
    std::string text = slurp(scene);
    const std::string from = "look = { model = \"cart\",";
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
    text.replace(at, from.size(), "look = { model = \"wagon\", texture = \"marble\",");
    std::ofstream(scene) << text;
    std::string out;
    const int status = play("--assets " + assets.string() + " --quit-at 1", out);
    if (status == 2 && slurp(dir / "err.txt").find("cannot open a window") != std::string::npos)
        GTEST_SKIP() << "no display could be made";
    EXPECT_EQ(status, 2) << out;
    const std::string where = scene.string() + ":" + std::to_string(line) + ": ";
    const std::string err = slurp(dir / "err.txt");
    EXPECT_NE(err.find(where + "no model \"wagon\" in the art"), std::string::npos) << err;
    EXPECT_NE(err.find(where + "no texture \"marble\" in the art"), std::string::npos) << err;
    const std::string walk = std::string(VILLAGE_ASSETS) + "/scenarios/walk.scn";
    EXPECT_EQ(run(std::string(VILLAGE_BIN) + " run --assets " + assets.string() + " " + walk, out),
              0)
        << out;
}

// A damaged file of the baked art (here beside the scene files, where an install keeps it):
// the game names it and stops.
TEST_F(Played, ADamagedBakedFileIsNamed) {
    const fs::path assets = dir / "assets";
    fs::copy(VILLAGE_ASSETS, assets, fs::copy_options::recursive);
    fs::copy(fs::path(VILLAGE_BIN).parent_path() / "art", assets / "art",
             fs::copy_options::recursive);
    const fs::path clip = assets / "art" / "0ad_idle.psa";
    fs::resize_file(clip, 40);
    const fs::path model = assets / "art" / "mdl_house.vmdl";
    {
        std::fstream f(model, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(64);
        f.put('\x33');
    }
    std::string out;
    const int status = play("--assets " + assets.string() + " --quit-at 1", out);
    if (status == 2 && slurp(dir / "err.txt").find("cannot open a window") != std::string::npos)
        GTEST_SKIP() << "no display could be made";
    EXPECT_EQ(status, 2) << out;
    const std::string err = slurp(dir / "err.txt");
    EXPECT_NE(err.find(clip.string() + ":1: the PSA animation is cut short; build again"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(model.string() + ":1: the baked model is damaged"), std::string::npos)
        << err;
}

// Good switched on mid-game makes the OpenGL window again for its smoothing, and Low switched
// back makes it again without: the game, its checks and its trace go on across both windows,
// and each picture shows the village at the level in force (the houses' shadows at Good).
TEST_F(Played, GoodOnAndOffMidGameKeepsTheGameGoingAcrossNewWindows) {
#if defined(__SANITIZE_ADDRESS__)
    // Mesa keeps memory of each OpenGL context closed (its driver unloaded), which the leak
    // check counts as the game's; the other builds play this.
    GTEST_SKIP() << "the leak check counts what Mesa keeps of a closed OpenGL context";
#endif
    const fs::path scn = dir / "good.scn";
    std::ofstream(scn) << "pref set SvPanelStarttxt 1\nframes 1\nclick BtnStroyGame\nwait 6\n"
                          "goto dorS\naxis Vertical -1000\nwait 1.2\naxis Vertical 0\nwait 0.5\n"
                          "call scMenu.buttGrfGood\nwait 4\nexpect quality == 5\n"
                          "call scMenu.buttGrfLow\nwait 4\nexpect quality == 1\n"
                          "click bagFromUi\nexpect shown Bag\n";
    std::string out;
    const int status =
        play("--scenario " + scn.string() + " --trace " + (dir / "play.trace").string() +
                 " --screenshot 7.6=" + (dir / "low.png").string() + " --screenshot 11.6=" +
                 (dir / "good.png").string() + " --screenshot 15.6=" + (dir / "back.png").string(),
             out, "");
    if (status == 2 && slurp(dir / "err.txt").find("cannot open a window") != std::string::npos)
        GTEST_SKIP() << "no display could be made";
    ASSERT_EQ(status, 0) << slurp(dir / "err.txt") << out;
    EXPECT_THAT(out, HasSubstr("1 passed, 0 failed"));
    if (slurp(dir / "err.txt").find("no OpenGL here") != std::string::npos)
        GTEST_SKIP() << "the display refused OpenGL: the software renderer has no smoothing";
    std::string ignored;
    ASSERT_EQ(run(std::string(VILLAGE_BIN) + " run --trace " + (dir / "run.trace").string() + " " +
                      scn.string(),
                  ignored),
              0);
    EXPECT_EQ(slurp(dir / "play.trace"), slurp(dir / "run.trace"));
    Picture low(dir / "low.png"), good(dir / "good.png"), back(dir / "back.png");
    ASSERT_TRUE(low.loaded() && good.loaded() && back.loaded());
    // The street before the house falls in its shadow at Good, and is lit again at Low.
    EXPECT_GT(low.difference(good, 300, 560, 1000, 700), 10.0);
    EXPECT_LT(low.difference(back, 0, 0, 1280, 720), 2.0);
    const auto bag = back.at(1184, 46); // the bag's button, on the new window too
    EXPECT_GT(bag.getRed(), bag.getBlue() + 60);
}

TEST_F(Played, WithoutADisplayItSaysSoInOneLine) {
    std::string out;
    EXPECT_EQ(
        run("env -u DISPLAY " + std::string(VILLAGE_BIN) + " play --software --quit-at 1", out), 2);
    EXPECT_EQ(slurp(dir / "err.txt"),
              "village play: no display to open a window on (DISPLAY is not set)\n");
}

} // namespace
} // namespace village::test
