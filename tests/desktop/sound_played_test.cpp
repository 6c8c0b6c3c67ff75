// The first meeting with Pir played in a window with the silent sound driver: the mixer's own log
// shows each line asked for at its time and cut at its length, and the subtitle is on the screen
// during the line.

#include "desktop/irr.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace village::test {
namespace {

namespace fs = std::filesystem;

// Near-white pixels (the subtitle's letters) in the screen's subtitle line.
int whiteInSubtitleLine(const fs::path& png) {
    irr::IrrlichtDevice* device = irr::createDevice(irr::video::EDT_NULL);
    if (!device) return -1;
    irr::video::IImage* image = device->getVideoDriver()->createImageFromFile(png.c_str());
    int n = -1;
    if (image) {
        n = 0;
        for (irr::u32 y = 662; y < 708; ++y)
            for (irr::u32 x = 0; x < 1280; ++x) {
                const auto c = image->getPixel(x, y);
                if (c.getRed() > 230 && c.getGreen() > 230 && c.getBlue() > 230) ++n;
            }
        image->drop();
    }
    device->drop();
    return n;
}

TEST(SoundPlayed, FirstMeetingIsAskedForLineByLineAndSubtitled) {
    if (!havePrograms({"xvfb-run"}))
        GTEST_SKIP() << "no virtual display (xvfb-run) on this machine";
    const TempDir dir("village-sound");
    const std::string cmd =
        "SDL_AUDIODRIVER=dummy " +
        onVirtualDisplay(std::string(VILLAGE_BIN) + " play --software --scenario ") +
        VILLAGE_ASSETS + "/scenarios/first_meeting.scn" + " --sound-log " +
        (dir / "sound.log").string() + " --screenshot 4.6=" + (dir / "between.png").string() +
        " --screenshot 6=" + (dir / "during.png").string() + " > " + (dir / "out.txt").string() +
        " 2> " + (dir / "err.txt").string();
    const int status = std::system(cmd.c_str());
    const std::string err = readFile(dir / "err.txt");
    if (err.find("cannot open a window") != std::string::npos)
        GTEST_SKIP() << "no display could be made";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;

    // The story starts at 0.02 s, T is pressed at 1.04 s; Pir answers 4 s later and the player
    // 13 s after that; each line ends at its length in the scene.
    const std::string log = readFile(dir / "sound.log");
    std::string lines;
    std::istringstream in(log);
    for (std::string l; std::getline(in, l);)
        if (l.find(" auT2 ") != std::string::npos || l.find(" auP1 ") != std::string::npos ||
            l.find(" auT3 ") != std::string::npos)
            lines += l.substr(0, l.find(" channel")) + "\n";
    EXPECT_EQ(lines, "1.040 play auT2\n4.440 end auT2\n5.040 play auP1\n16.040 end auP1\n"
                     "18.040 play auT3\n20.540 end auT3\n")
        << log;

    EXPECT_GT(whiteInSubtitleLine(dir / "during.png"), 50) << "Pir's words on the screen";
    EXPECT_EQ(whiteInSubtitleLine(dir / "between.png"), 0) << "no line, no subtitle";
}

} // namespace
} // namespace village::test
