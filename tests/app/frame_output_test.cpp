// The one channel from the game to its host: what the frames produced, read after each frame on
// the real game, headless.

#include "tests/support/listening_game.h"

#include <gtest/gtest.h>

namespace village {
namespace {

// Drives the real game frame by frame through its host and reads what each frame left in the
// FrameOutput. The boot argument decides whether clip events are kept: the plain boot() keeps
// them, boot(false) does not. Events pile up until drain() empties them, so a test drains first to
// leave earlier ones out. The last test needs no game: it calls listen() and pushes events into a
// FrameOutput itself.
class FrameOutputTest : public ::testing::Test {
protected:
    FrameOutput& out() { return game_.output(); }
    GameHost& host() { return game_.host(); }

    test::ListeningGame game_;
};

TEST_F(FrameOutputTest, ClipsStartAndStopInOrderWithTheirTimesAndTheFrameStateIsSet) {
    ASSERT_TRUE(game_.boot());
    out().drain(); // the menu's own start
    host().frame();
    Clip& door = game_.clip("auDor");
    door.play(); // between frames: at the last frame's time
    host().frame();
    door.stop();
    const auto events = out().clipEvents();
    // An ASSERT, because indexing with size() - 2 would wrap round on a shorter list. Only the
    // last two events are compared, so others may come before them.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2].kind, ClipEvent::Kind::started);
    EXPECT_EQ(events[events.size() - 2].clip, &door);
    // Times are in microseconds and a frame lasts 20'000: play() falls after the first frame,
    // stop() after the second, at 40'000.
    EXPECT_EQ(events[events.size() - 2].at, 20'000);
    EXPECT_EQ(events.back().kind, ClipEvent::Kind::stopped);
    EXPECT_EQ(events.back().at, 40'000);
    EXPECT_EQ(out().now(), 40'000);
    EXPECT_EQ(out().camera(), game_.scene().screenCamera());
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
            // Read from inside the callback, while restart() still has the old runtime in place
            // with its events.
            for (const ClipEvent& e : host->runtime().output().clipEvents())
                seen += e.kind == ClipEvent::Kind::sceneEnding;
        }
    } ends;
    ASSERT_TRUE(game_.boot());
    ends.host = &host();
    host().setFrameListener(&ends);
    host().frame();
    ASSERT_TRUE(host().restart().empty());
    EXPECT_EQ(ends.seen, 1);
    host().setFrameListener(nullptr); // it goes before the host
}

TEST_F(FrameOutputTest, HeadlessRunsKeepNoEvents) {
    ASSERT_TRUE(game_.boot(false));
    game_.clip("auDor").play();
    host().frame();
    EXPECT_TRUE(out().clipEvents().empty());
    EXPECT_EQ(out().camera(), nullptr) << "nobody reads it";
}

TEST_F(FrameOutputTest, TheStoredSoundSettingsArePresentedFromTheStart) {
    game_.store().setInt("DeskVolumeMusic", 40);
    game_.store().setInt("DeskSubtitles", 2);
    ASSERT_TRUE(game_.boot(false));
    const SoundSettings& s = out().presentation().sound;
    EXPECT_EQ(s.music, 40);
    // No voice volume was stored, so this is the default.
    EXPECT_EQ(s.voice, 100);
    EXPECT_FALSE(s.subtitles);
}

TEST(FrameOutput, AHostThatFallsBehindLosesTheOldestStartsButNeverASceneEnd) {
    FrameOutput out;
    out.listen();
    out.push({ClipEvent::Kind::sceneEnding, nullptr, 1});
    // One scene end and kMaxClipEvents + 3 starts are 4 more than fit, so the starts stamped 2 to
    // 5 go. The last start is stamped kMaxClipEvents + 4.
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
