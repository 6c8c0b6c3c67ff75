// What the desktop hears of the story's pause: the sound stage follows the game's presentation,
// so a line that is playing holds where it is while the game stands still, then goes on.

#include "desktop/sound_stage.h"
#include "tests/support/listening_game.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace village {
namespace {

TEST(SoundStage, APlayingLineHoldsWhileTheStoryIsPausedAndGoesOnAfter) {
    std::ostringstream err;
    SoundStage stage(VILLAGE_ASSETS, std::filesystem::path(VILLAGE_MEDIA), std::nullopt, err);
    ASSERT_NE(stage.mixer(), nullptr) << err.str();
    test::ListeningGame game;
    ASSERT_TRUE(game.bootFeeding(stage));
    GameHost& host = game.host();

    Clip& line = game.clip("auP1"); // Pir's first line, 13 s long
    line.play();
    host.frame();
    ASSERT_TRUE(stage.mixer()->sounding(line));
    EXPECT_FALSE(stage.mixer()->held(line));

    Object& pause = *game.scene().find("Panelpause");
    pause.show(); // the story's pause panel: the game stands still under it
    for (int i = 0; i < 750; ++i) host.frame(); // 15 s under the panel, longer than the line
    EXPECT_TRUE(stage.mixer()->held(line));
    EXPECT_TRUE(line.isPlaying()) << "its time stands still with the game's";

    pause.hide();
    host.frame(); // the game goes on from the frame after
    host.frame();
    EXPECT_FALSE(stage.mixer()->held(line));
    EXPECT_TRUE(stage.mixer()->sounding(line));
}

// The device is opened on a thread of its own; when none can be had the game says so once and
// the lines still reach the subtitles.
TEST(SoundStage, WithoutASoundDeviceItSaysSoOnceAndTheSubtitlesStillShowTheLines) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1); // obeyed as named: no fallback to silence
    std::ostringstream err;
    SoundStage stage(VILLAGE_ASSETS, std::filesystem::path(VILLAGE_MEDIA), std::nullopt, err);
    stage.settle();
    ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(stage.mixer(), nullptr);
    const std::string said = err.str();
    const std::string line = "; the game plays without sound\n";
    ASSERT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line), said.rfind(line)) << said;

    test::ListeningGame game;
    ASSERT_TRUE(game.bootFeeding(stage));
    game.clip("auP1").play();
    game.host().frame();
    EXPECT_EQ(stage.subtitles().shown().size(), 1u);
}

} // namespace
} // namespace village
