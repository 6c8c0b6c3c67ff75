// The one channel from the game to its host: what the frames produced, read after each frame on
// the real game, headless.

#include "app/game_host.h"
#include "engine/object.h"
#include "engine/store/sqlite_store.h"

#include <gtest/gtest.h>

namespace village {
namespace {

class FrameOutputTest : public ::testing::Test {
protected:
    void boot(bool listens) {
        GameConfig c;
        c.assets = VILLAGE_ASSETS;
        c.listens = listens;
        host_ = std::make_unique<GameHost>(*store_, trace_, c);
        for (auto& p : host_->boot()) ADD_FAILURE() << p;
    }
    FrameOutput& out() { return host_->runtime().output(); }

    std::unique_ptr<PrefStore> store_ = makeMemoryStore();
    Trace trace_;
    std::unique_ptr<GameHost> host_;
};

TEST_F(FrameOutputTest, ClipsStartAndStopInOrderWithTheirTimesAndTheFrameStateIsSet) {
    boot(true);
    out().drain(); // the menu's own start
    host_->frame();
    Clip& door = *host_->runtime().scene().find("auDor")->clip();
    door.play(); // between frames: at the last frame's time
    host_->frame();
    door.stop();
    const auto events = out().clipEvents();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2].kind, ClipEvent::Kind::started);
    EXPECT_EQ(events[events.size() - 2].clip, &door);
    EXPECT_EQ(events[events.size() - 2].at, 20'000);
    EXPECT_EQ(events.back().kind, ClipEvent::Kind::stopped);
    EXPECT_EQ(events.back().at, 40'000);
    EXPECT_EQ(out().now(), 40'000);
    EXPECT_EQ(out().camera(), host_->runtime().scene().screenCamera());
    EXPECT_NE(out().camera(), nullptr);
    EXPECT_EQ(out().sceneLoads(), 1u);
    out().drain();
    EXPECT_TRUE(out().clipEvents().empty());
}

TEST_F(FrameOutputTest, ASceneThatGoesEndsItsClipsForTheHostBeforeItIsFreed) {
    struct Ends final : FrameListener {
        GameHost* host = nullptr;
        int seen = 0;
        void afterFrame() override {}
        void runtimeEnding() override {
            for (const ClipEvent& e : host->runtime().output().clipEvents())
                seen += e.kind == ClipEvent::Kind::sceneEnding;
        }
    } ends;
    boot(true);
    ends.host = host_.get();
    host_->setFrameListener(&ends);
    host_->frame();
    ASSERT_TRUE(host_->restart().empty());
    EXPECT_EQ(ends.seen, 1);
    host_->setFrameListener(nullptr); // it goes before the host
}

TEST_F(FrameOutputTest, HeadlessRunsKeepNoEvents) {
    boot(false);
    host_->runtime().scene().find("auDor")->clip()->play();
    host_->frame();
    EXPECT_TRUE(out().clipEvents().empty());
    EXPECT_EQ(out().camera(), nullptr) << "nobody reads it";
}

TEST_F(FrameOutputTest, TheStoredSoundSettingsArePresentedFromTheStart) {
    store_->setInt("DeskVolumeMusic", 40);
    store_->setInt("DeskSubtitles", 2);
    boot(false);
    const SoundSettings& s = out().presentation().sound;
    EXPECT_EQ(s.music, 40);
    EXPECT_EQ(s.voice, 100);
    EXPECT_FALSE(s.subtitles);
}

TEST(FrameOutput, AHostThatFallsBehindLosesTheOldestStartsButNeverASceneEnd) {
    FrameOutput out;
    out.listen();
    out.push({ClipEvent::Kind::sceneEnding, nullptr, 1});
    for (std::size_t i = 0; i < FrameOutput::kMaxClipEvents + 3; ++i)
        out.push({ClipEvent::Kind::started, nullptr, static_cast<Time>(i + 2)});
    const auto events = out.clipEvents();
    ASSERT_EQ(events.size(), FrameOutput::kMaxClipEvents);
    EXPECT_EQ(events.front().kind, ClipEvent::Kind::sceneEnding);
    EXPECT_EQ(events.back().at, static_cast<Time>(FrameOutput::kMaxClipEvents + 4));
    EXPECT_EQ(out.droppedEvents(), 4u);
}

} // namespace
} // namespace village
