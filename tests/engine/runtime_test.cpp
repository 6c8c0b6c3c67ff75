// The frame loop: what runs in which order, who takes part, and when a scene is replaced.

#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace village::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr std::string_view kFourScripts = R"(
[[object]]
name = "a"
[[object]]
name = "b"
[[object]]
name = "panel"
active = false
[[object]]
name = "child"
parent = "panel"
[[object]]
name = "hidden"
active = false
[[script]]
class = "recA"
object = "a"
[[script]]
class = "recB"
object = "b"
[[script]]
class = "recC"
object = "child"
[[script]]
class = "recD"
object = "hidden"
)";

class FrameOrder : public ::testing::Test {
protected:
    void SetUp() override {
        h.registry.add<RecA>();
        h.registry.add<RecB>();
        h.registry.add<RecC>();
        h.registry.add<RecD>();
        ASSERT_TRUE(h.load(kFourScripts));
        a = h.scene().script<RecA>();
        b = h.scene().script<RecB>();
        c = h.scene().script<RecC>();
        d = h.scene().script<RecD>();
        for (Recorder* r : {static_cast<Recorder*>(a), static_cast<Recorder*>(b),
                            static_cast<Recorder*>(c), static_cast<Recorder*>(d)})
            r->log = &log;
    }
    Log takeLog() { return std::exchange(log, {}); }

    Log log; // outlives the harness: sequences note their end when the scene goes
    Harness h;
    RecA* a = nullptr;
    RecB* b = nullptr;
    RecC* c = nullptr;
    RecD* d = nullptr;
};

TEST_F(FrameOrder, StartThenUpdateThenDueSequences) {
    a->start(a->waitThenNote("s", 0.02)); // before the first frame, due in it
    a->atStart = [](Recorder& r) { r.start(r.waitThenNote("t", 0.02)); };
    EXPECT_THAT(takeLog(), ElementsAre("a.s:begin"));
    h.frames(1);
    EXPECT_THAT(takeLog(), ElementsAre("a.start", "a.t:begin", "b.start", "a.update", "b.update",
                                       "a.s:end", "a.s:gone"));
    h.frames(1);
    EXPECT_THAT(takeLog(), ElementsAre("a.update", "b.update", "a.t:end", "a.t:gone"));
    h.frames(1);
    EXPECT_THAT(takeLog(), ElementsAre("a.update", "b.update")) << "onStart runs once";
}

TEST_F(FrameOrder, HiddenObjectsScriptsWaitUntilShown) {
    b->atUpdate = [](Recorder& r) {
        if (r.rt().frameCount() == 2) {
            r.scene().find("panel")->show();
            r.scene().find("hidden")->show();
        }
    };
    h.frames(2);
    EXPECT_THAT(takeLog(),
                ElementsAre("a.start", "b.start", "a.update", "b.update", "a.update", "b.update"));
    // Shown during frame 2's updates: they start with the next frame.
    h.frames(1);
    EXPECT_THAT(takeLog(), ElementsAre("child.start", "hidden.start", "a.update", "b.update",
                                       "child.update", "hidden.update"));
}

TEST_F(FrameOrder, HidingAStartedScriptsObjectStopsItsUpdates) {
    h.frames(1);
    h.object("b").hide();
    takeLog();
    h.frames(1);
    EXPECT_THAT(takeLog(), ElementsAre("a.update"));
    h.object("b").show();
    h.frames(1);
    EXPECT_THAT(takeLog(), ElementsAre("a.update", "b.update")) << "no second onStart";
}

TEST_F(FrameOrder, TriggerContactGoesToTheVolumeFirstThenTheOther) {
    h.rt().contactEnter(h.object("a"), h.object("b"));
    h.rt().contactExit(h.object("a"), h.object("b"));
    EXPECT_THAT(takeLog(), ElementsAre("a.enter:b", "b.enter:a", "a.exit:b", "b.exit:a"));
    h.object("a").destroy();
    h.rt().contactEnter(h.object("a"), h.object("b"));
    EXPECT_THAT(takeLog(), ElementsAre("b.enter:a")) << "a gone object's scripts hear nothing";
}

TEST_F(FrameOrder, FrameEffectsAreTracedAtTheFrameTimeAndTheStoreCommitsAtItsEnd) {
    b->atUpdate = [](Recorder& r) {
        if (r.rt().frameCount() != 2) return;
        r.scene().find("panel")->show();
        r.rt().prefs().setInt("coins", 3);
    };
    h.frames(1);
    EXPECT_EQ(h.traceOut.str(), "0.000 load-scene 0\n");
    h.frames(1);
    EXPECT_EQ(h.traceOut.str(), "0.000 load-scene 0\n"
                                "0.040 show panel\n0.040 pref-set coins 3\n0.040 commit\n");
    EXPECT_EQ(h.rt().now(), 40'000);
    EXPECT_EQ(h.store->getInt("coins"), 3);
}

// A zero wait begun outside the resume phase must not be resumed in the same frame's phase.
TEST_F(FrameOrder, ZeroWaitStartedInUpdateResumesNextFrame) {
    a->atUpdate = [](Recorder& r) {
        if (r.rt().frameCount() == 1) r.start(r.waitThenNote("z", 0));
    };
    h.frames(1);
    EXPECT_THAT(takeLog(), ElementsAre("a.start", "b.start", "a.update", "a.z:begin", "b.update"));
    h.frames(1);
    EXPECT_THAT(takeLog(), ElementsAre("a.update", "b.update", "a.z:end", "a.z:gone"));
}

// While paused, game time stands still: only the user interface's scripts update and only its
// sequences resume; the game's wait goes on from where it stood.
TEST_F(FrameOrder, WhilePausedOnlyTheUserInterfaceRuns) {
    a->ui = true;
    h.frames(1);
    a->start(a->waitThenNote("game", 0.5));
    a->startUi(a->waitThenNote("ui", 0.5));
    h.rt().setPaused(true);
    takeLog();
    const Time game = h.rt().gameNow();
    h.frames(50);
    EXPECT_EQ(h.rt().gameNow(), game);
    EXPECT_EQ(h.rt().frameLength(), 0);
    EXPECT_TRUE(h.rt().presentation().paused);
    const Log paused = takeLog();
    EXPECT_EQ(std::count(paused.begin(), paused.end(), "a.update"), 50);
    EXPECT_EQ(std::count(paused.begin(), paused.end(), "b.update"), 0);
    EXPECT_THAT(paused, ::testing::Contains("a.ui:end"));
    EXPECT_THAT(paused, Not(::testing::Contains("a.game:end")));
    h.rt().setPaused(false);
    h.frames(24);
    EXPECT_THAT(takeLog(), Not(::testing::Contains("a.game:end")));
    h.frames(1);
    EXPECT_THAT(takeLog(), ::testing::Contains("a.game:end"));
    EXPECT_EQ(h.rt().gameNow(), game + 500'000);
}

// Overlaps found in the fixed step reach the scripts before that frame's onUpdate.
TEST(FrameOrderContacts, WalkingThroughATriggerEntersThenExitsInTheFixedStep) {
    Log log;
    Harness h;
    h.registry.add<RecA>();
    ASSERT_TRUE(h.load(R"(
[[object]]
name = "player"
yaw = 90
controller = { front = "front" }
[[object]]
name = "front"
volume = { shape = "box", size = [0.5, 0.5, 0.5] }
[[object]]
name = "door"
position = [2.0, 1.2, 0.0]
volume = { shape = "box", size = [1, 3, 1] }
[[script]]
class = "recA"
object = "door"
)"));
    h.scene().script<RecA>()->log = &log;
    h.rt().input().setAxis(Axis::Vertical, 1);
    std::vector<Log> contactFrames; // what each frame with a contact logged
    for (int i = 0; i < 60; ++i) {  // 4 m/s for 1.2 s: in and out of the door
        log.clear();
        h.frames(1);
        if (log.size() > 1 && log.front() != "door.start") contactFrames.push_back(log);
    }
    // The front volume goes through first, then the player's own body.
    ASSERT_EQ(contactFrames.size(), 4u);
    EXPECT_THAT(contactFrames[0], ElementsAre("door.enter:front", "door.update"));
    EXPECT_THAT(contactFrames[1], ElementsAre("door.enter:player", "door.update"));
    EXPECT_THAT(contactFrames[2], ElementsAre("door.exit:front", "door.update"));
    EXPECT_THAT(contactFrames[3], ElementsAre("door.exit:player", "door.update"));
}

constexpr std::string_view kSceneZero = R"(
[[object]]
name = "a"
[[script]]
class = "recA"
object = "a"
)";

constexpr std::string_view kSceneOne = R"(
[[object]]
name = "b"
[[script]]
class = "recB"
object = "b"
)";

class SceneLoad : public ::testing::Test {
protected:
    void SetUp() override {
        h.registry.add<RecA>();
        h.registry.add<RecB>();
        ASSERT_TRUE(h.load(kSceneZero));
        auto* a = h.scene().script<RecA>();
        a->log = &log;
        a->atStart = [](Recorder& r) {
            r.start(r.waitThenNote("short", 0.02));
            r.start(r.waitThenNote("long", 1));
        };
        a->atUpdate = [](Recorder& r) {
            if (r.rt().frameCount() == 2) {
                r.rt().requestScene(1);
                r.note("requested");
            }
        };
        h.frames(1);
        log.clear();
    }

    Log log; // outlives the harness: sequences note their end when the scene goes
    Harness h;
};

TEST_F(SceneLoad, RequestedSceneReplacesTheOldOneAtTheEndOfTheFrame) {
    h.writeScene(1, kSceneOne);
    h.frames(1);
    // The rest of the frame still belongs to scene 0; its sequences end with it.
    EXPECT_THAT(
        log, ElementsAre("a.update", "a.requested", "a.short:end", "a.short:gone", "a.long:gone"));
    EXPECT_EQ(h.scene().index(), 1);
    EXPECT_EQ(h.scene().find("a"), nullptr);
    ASSERT_NE(h.scene().script<RecB>(), nullptr);
    EXPECT_THAT(h.traceOut.str(), HasSubstr("0.040 load-scene 1\n"));
    EXPECT_FALSE(h.rt().faults().any());
    Log next;
    h.scene().script<RecB>()->log = &next;
    h.frames(1);
    EXPECT_THAT(next, ElementsAre("b.start", "b.update"));
}

TEST_F(SceneLoad, BadRequestedSceneIsAFaultAndTheOldOneRunsOn) {
    h.writeScene(1, "[[object]]\nname = 3\n");
    h.frames(1);
    EXPECT_THAT(h.rt().faults().list(),
                ElementsAre(HasSubstr("scene1.toml:2: object: \"name\" must be a text")));
    EXPECT_EQ(h.scene().index(), 0);
    log.clear();
    h.frames(1);
    EXPECT_THAT(log, ElementsAre("a.update"));
    EXPECT_EQ(h.scene().scheduler().runningCount(), 1u) << "the long wait goes on";
}

TEST(SceneLoadFile, MissingSceneFileIsReported) {
    Harness h;
    const auto problems = h.rt().loadScene(7);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_THAT(problems[0], HasSubstr("scene7.toml:1: cannot read the scene file"));
    EXPECT_FALSE(h.rt().hasScene());
}

} // namespace
} // namespace village::test

namespace village::test {
namespace {

struct ClockCase {
    int fps;
    double wait; // seconds, begun before the first frame
};

class FixedClock : public ::testing::TestWithParam<ClockCase> {};

// The time of frame n is n / fps exactly, so a wait ends on the first frame at or past its end
// however long the run, instead of drifting by a rounded step a frame.
TEST_P(FixedClock, AWaitResumesOnTheFirstFrameAtOrPastItsEnd) {
    const auto [fps, wait] = GetParam();
    Harness h;
    h.config.fps = fps;
    h.registry.add<RecA>();
    ASSERT_TRUE(h.load("[[object]]\nname = \"a\"\n[[script]]\nclass = \"recA\"\nobject = \"a\"\n"));
    Log log;
    RecA& a = *h.scene().script<RecA>();
    a.log = &log;
    a.start(a.waitThenNote("w", wait));
    const Time end = fromSeconds(wait);
    long expected = 0; // the first n with n * 1e6 / fps >= end, in whole microseconds
    while (expected * kMicrosPerSecond / fps < end) ++expected;
    for (long n = 1; n <= expected; ++n) {
        h.frames(1);
        EXPECT_EQ(h.rt().now(), n * kMicrosPerSecond / fps);
        const bool ended = std::find(log.begin(), log.end(), "a.w:end") != log.end();
        log.clear();
        ASSERT_EQ(ended, n == expected) << "frame " << n << " of " << fps << " fps";
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, FixedClock,
                         ::testing::Values(ClockCase{30, 1.0}, ClockCase{30, 100.0},
                                           ClockCase{30, 0.05}, ClockCase{120, 1.0},
                                           ClockCase{120, 250.5}, ClockCase{60, 1000.0},
                                           ClockCase{50, 13.0}, ClockCase{7, 2.0}));

} // namespace
} // namespace village::test
