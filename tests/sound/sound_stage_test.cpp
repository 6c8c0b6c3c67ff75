// What the desktop hears of the story's pause: the sound stage follows the game's presentation,
// so a line that is playing holds where it is while the game stands still, then goes on.

#include "desktop/sound_stage.h"
#include "tests/support/listening_game.h"

#include <gtest/gtest.h>

#include <sstream>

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

} // namespace
} // namespace village
