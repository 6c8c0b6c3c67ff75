// The desktop game played with real X input (xdotool) under a virtual display, with a window
// manager (openbox) and without one: what reached the game is read from its recording.

#include "tests/support/virtual_display.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace village::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// A sanitizer's build starts and loads the game a few times slower than a player's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSlowBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSlowBuild = true;
#else
constexpr bool kSlowBuild = false;
#endif
#else
constexpr bool kSlowBuild = false;
#endif

class RealInput : public ::testing::Test {
protected:
    void SetUp() override {
        if (!havePrograms({"xvfb-run", "xdotool", "openbox", "import"}))
            GTEST_SKIP() << "no xvfb-run, xdotool, openbox or import on this machine";
        dir_ = fs::temp_directory_path() / ("village-input-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    // The recording's lines, frames left out.
    std::vector<std::string> play(const std::string& which) {
        const std::string cmd =
            std::string(kSlowBuild ? "PACE=3 " : "") +
            onVirtualDisplay(std::string(VILLAGE_SOURCE) + "/tests/desktop/real_input.sh " +
                             VILLAGE_BIN + " " + dir_.string() + " " + which);
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
        std::ifstream in(dir_ / "rec.scn");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            if (!l.starts_with("#") && !l.starts_with("frames")) lines.push_back(l);
        return lines;
    }
    // The virtual display refused the game its window (a busy machine, now and then): there
    // was nothing to play.
    bool noWindow() const { return output().find("cannot open a window") != std::string::npos; }
    std::string output() const {
        std::ifstream in(dir_ / "out.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
};

TEST_F(RealInput, TheMouseTurnsTheViewWhileWalkingAndEscapeFreesIt) {
    const std::vector<std::string> rec = play("look");
    if (noWindow()) GTEST_SKIP() << "no display could be made";
    ASSERT_THAT(rec, Contains("click BtnStroyGame")) << output();
    const auto escape = std::find(rec.begin(), rec.end(), "hold Escape");
    ASSERT_NE(escape, rec.end()) << output();
    const auto turns = [](auto from, auto to) {
        return std::count_if(from, to, [](const std::string& l) {
            return l.starts_with("axis MouseX") && l != "axis MouseX 0";
        });
    };
    EXPECT_GE(turns(rec.begin(), escape), 3) << "the mouse turns the view";
    EXPECT_EQ(turns(escape, rec.end()), 0) << "after Escape the mouse is the player's";
}

TEST_F(RealInput, AWindowMadeSmallerLaysItsPanelsOutAgain) {
    const std::vector<std::string> rec = play("resize");
    if (noWindow()) GTEST_SKIP() << "no display could be made";
    EXPECT_THAT(rec, Contains("click BtnStroyGame")) << output();
}

TEST_F(RealInput, TheResolutionButtonResizesTheWindow) {
    const std::vector<std::string> rec = play("resolution");
    if (noWindow()) GTEST_SKIP() << "no display could be made";
    EXPECT_THAT(rec, Contains("click buttResolution")) << output();
    std::ifstream in(dir_ / "size.txt");
    std::stringstream size;
    size << in.rdbuf();
    EXPECT_THAT(size.str(), HasSubstr("Geometry: 800x600")) << output();
}

// The window grown by the settings stays whole on the screen with openbox's frame round it:
// moved back where it would reach out, cut to the nearest size the screen holds, said in one
// line.
TEST_F(RealInput, AWindowGrownByTheSettingsStaysWholeOnTheScreen) {
    const std::vector<std::string> rec = play("fit");
    if (noWindow()) GTEST_SKIP() << "no display could be made";
    EXPECT_THAT(rec, Contains("click buttResolution")) << output();
    std::ifstream in(dir_ / "size.txt");
    std::vector<int> v; // the frame's left, right, top, bottom; x, y, width, height of each size
    for (std::string line; std::getline(in, line);)
        v.push_back(std::stoi(line.substr(line.find(':') + 1)));
    ASSERT_EQ(v.size(), 12u) << output();
    const int left = v[0], right = v[1], top = v[2], bottom = v[3];
    EXPECT_EQ(v[6], 800);
    EXPECT_EQ(v[7], 600);
    const int w = 1280 - left - right, h = 720 - top - bottom;
    EXPECT_EQ(v[10], w);
    EXPECT_EQ(v[11], h);
    for (int i : {4, 8}) {
        EXPECT_GE(v[i], left);
        EXPECT_GE(v[i + 1], top);
        EXPECT_LE(v[i] + v[i + 2] + right, 1280) << "the right edge";
        EXPECT_LE(v[i + 1] + v[i + 3] + bottom, 720) << "the bottom edge";
    }
    const std::string cut = std::to_string(w) + "x" + std::to_string(h);
    EXPECT_THAT(output(), HasSubstr("the display holds a window of at most " + cut +
                                    "; making it " + cut + ", not 1280x720"));
}

// Ctrl+C in the terminal ends the game as closing its window does: the recording is written
// and the game exits cleanly, not killed in the middle of a frame.
TEST_F(RealInput, CtrlCEndsTheGameAsClosingItsWindowDoes) {
    const std::vector<std::string> rec = play("signal");
    if (noWindow()) GTEST_SKIP() << "no display could be made";
    EXPECT_THAT(rec, Contains("click BtnStroyGame")) << output();
    std::ifstream status(dir_ / "status.txt");
    std::string code;
    std::getline(status, code);
    EXPECT_EQ(code, "0") << output();
}

TEST_F(RealInput, AKeyHeldWithoutAWindowManagerIsOneHold) {
    const std::vector<std::string> rec = play("hold");
    if (noWindow()) GTEST_SKIP() << "no display could be made";
    ASSERT_THAT(rec, Contains("click BtnStroyGame")) << output();
    EXPECT_EQ(std::count(rec.begin(), rec.end(), "axis Vertical 1"), 1);
    EXPECT_EQ(std::count(rec.begin(), rec.end(), "axis Vertical 0"), 1);
    EXPECT_THAT(output(), Not(HasSubstr("passed")));
}

} // namespace
} // namespace village::test
