// What the desktop hears of the story's pause: the sound stage follows the game's presentation,
// so a line that is playing holds where it is while the game stands still, then goes on.

#include "app/game_host.h"
#include "desktop/sound_stage.h"
#include "engine/object.h"

#include <gtest/gtest.h>

#include <sstream>

namespace village {
namespace {

TEST(SoundStage, APlayingLineHoldsWhileTheStoryIsPausedAndGoesOnAfter) {
    std::ostringstream err;
    SoundStage stage(VILLAGE_ASSETS, std::filesystem::path(VILLAGE_MEDIA), std::nullopt, err);
    ASSERT_NE(stage.mixer(), nullptr) << err.str();
    std::unique_ptr<PrefStore> store = makeMemoryStore();
    Trace trace;
    GameConfig c;
    c.assets = VILLAGE_ASSETS;
    c.listens = true;
    GameHost host(*store, trace, c);
    struct Feed final : FrameListener {
        GameHost* host = nullptr;
        SoundStage* stage = nullptr;
        void afterFrame() override { stage->take(host->runtime().output()); }
        void runtimeEnding() override { afterFrame(); }
    } feed;
    feed.host = &host;
    feed.stage = &stage;
    host.setFrameListener(&feed);
    ASSERT_TRUE(host.boot().empty());

    Runtime& rt = host.runtime();
    Clip& line = *rt.scene().find("auP1")->clip(); // Pir's first line, 13 s long
    line.play();
    host.frame();
    ASSERT_TRUE(stage.mixer()->sounding(line));
    EXPECT_FALSE(stage.mixer()->held(line));

    Object& pause = *rt.scene().find("Panelpause");
    pause.show(); // the story's pause panel: the game stands still under it
    for (int i = 0; i < 750; ++i) host.frame(); // 15 s under the panel, longer than the line
    EXPECT_TRUE(stage.mixer()->held(line));
    EXPECT_TRUE(line.isPlaying()) << "its time stands still with the game's";

    pause.hide();
    host.frame(); // the game goes on from the frame after
    host.frame();
    EXPECT_FALSE(stage.mixer()->held(line));
    EXPECT_TRUE(stage.mixer()->sounding(line));
    host.setFrameListener(nullptr);
}

} // namespace
} // namespace village
