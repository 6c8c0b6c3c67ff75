// Sequences on the scheduler: when steps run, in which order, and how they end.

#include "engine_fixture.h"

#include "engine/sequence.h"

#include <gtest/gtest.h>

#include <optional>

namespace village::test {
namespace {

using ::testing::ElementsAre;

// Runs frames of the given length until `until` returns true or `limit` frames have passed.
template <class F> void runFrames(Scheduler& s, Time frame, int limit, F until) {
    // The condition is tested before each frame, so no frame runs if it already holds. The limit
    // keeps a sequence that never resumes from hanging the test; callers must check afterwards
    // which of the two ended the loop.
    for (int i = 0; i < limit && !until(); ++i) {
        // Time moves first, so that resumeDue sees the deadlines reached by this frame.
        s.setNow(s.now() + frame);
        s.resumeDue();
    }
}

// One frame, with time advanced before the due sequences are resumed. The length is in
// microseconds, while the waits in the sequences below are in seconds.
void frame(Scheduler& s, Time length) {
    s.setNow(s.now() + length);
    s.resumeDue();
}

// The name is taken by value so that the coroutine keeps its own copy across the wait; the log is
// only referred to and must outlive the sequence.
Sequence noteWait(Log& log, std::string name, double wait) {
    // Notes name + ":gone" when the coroutine's locals are destroyed, whether it ran to its end or
    // was cancelled, which lets a test see the moment it happens.
    Guard g{&log, name};
    log.push_back(name + ":begin");
    co_await seconds(wait);
    log.push_back(name + ":end");
}

// Has no guard, so its last note is ":end" and no ":gone" follows it in the expected logs.
Sequence twoWaits(Log& log, std::string name, double first, double second) {
    log.push_back(name + ":begin");
    co_await seconds(first);
    log.push_back(name + ":mid");
    co_await seconds(second);
    log.push_back(name + ":end");
}

// Leaves resumedAt empty until the wait is over, then stores the scheduler's time, which is that
// of the resuming frame and may lie after the deadline.
Sequence stamp(Scheduler& s, double wait, std::optional<Time>& resumedAt) {
    co_await seconds(wait);
    resumedAt = s.now();
}

TEST(SequenceStart, FirstStepRunsInsideStart) {
    // Declared before the scheduler, so it is destroyed after it: "a" is still waiting when the
    // test ends, and its guard writes here as the scheduler goes.
    Log log;
    Scheduler s;
    Sequence seq = noteWait(log, "a", 1);
    EXPECT_TRUE(log.empty()) << "a sequence is returned not started";
    // The scheduler takes the sequence over and runs it up to its first wait before start()
    // returns. The second argument is the owner; nullptr means none.
    const SeqHandle h = s.start(std::move(seq), nullptr);
    EXPECT_THAT(log, ElementsAre("a:begin"));
    EXPECT_TRUE(s.running(h));
    EXPECT_EQ(s.runningCount(), 1u);
}

// Not even the guard is constructed, because the body has not been entered, so destroying the
// sequence leaves no ":gone" either.
TEST(SequenceStart, NeverStartedSequenceRunsNothing) {
    Log log;
    { Sequence seq = noteWait(log, "a", 1); }
    EXPECT_TRUE(log.empty());
}

TEST(SequenceStart, SequenceThatEndsInItsFirstStepIsNotRunning) {
    Log log;
    Scheduler s;
    const SeqHandle h = s.start(noteWait(log, "a", 0), nullptr);
    // The wait of 0 seconds still suspends: it is running until the next frame.
    EXPECT_TRUE(s.running(h));
    frame(s, 20'000);
    // The ":gone" shows that a finished sequence's locals are destroyed in the frame it ends, not
    // when the scheduler is.
    EXPECT_THAT(log, ElementsAre("a:begin", "a:end", "a:gone"));
    EXPECT_FALSE(s.running(h));
    EXPECT_EQ(s.runningCount(), 0u);
}

struct WaitCase {
    const char* name;
    Time frame;   // µs
    int startAt;  // frames run before the sequence starts
    double wait;  // seconds
    Time resumes; // the frame time it resumes on
};

class SequenceWait : public ::testing::TestWithParam<WaitCase> {};

// Starting after some frames checks that the deadline counts from the time of the start and not
// from zero. The sequence then runs until it has stamped its time or 1000 frames have passed; the
// longest row needs 500, which is 10 seconds in frames of 20 ms.
TEST_P(SequenceWait, ResumesOnFirstFrameAtOrAfterItsDeadline) {
    const WaitCase& c = GetParam();
    Scheduler s;
    for (int i = 0; i < c.startAt; ++i) frame(s, c.frame);
    std::optional<Time> at;
    s.start(stamp(s, c.wait, at), nullptr);
    runFrames(s, c.frame, 1000, [&] { return at.has_value(); });
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(*at, c.resumes);
}

// The deadline is the start time plus the wait, and the first frame not before it is taken. In
// between20msFrames the deadline 30,000 lies between the frames 20,000 and 40,000, so 40,000 is
// expected. In fps60Later the start is at 16,667 and the deadline at 66,667; the fourth frame
// comes at 66,668, one microsecond later.
INSTANTIATE_TEST_SUITE_P(
    Frames, SequenceWait,
    ::testing::Values(WaitCase{"exact20ms", 20'000, 0, 0.1, 100'000},
                      WaitCase{"exact20msLater", 20'000, 2, 0.02, 60'000},
                      WaitCase{"between20msFrames", 20'000, 0, 0.03, 40'000},
                      WaitCase{"tenSeconds20ms", 20'000, 3, 10.0, 10'060'000},
                      // 60 fps frames fall just after the deadline: the frame after is taken.
                      WaitCase{"fps60", 16'667, 0, 0.1, 100'002},
                      WaitCase{"fps60Half", 16'667, 0, 0.05, 50'001},
                      WaitCase{"fps60OneSecond", 16'667, 0, 1.0, 1'000'020},
                      WaitCase{"fps60Later", 16'667, 1, 0.05, 66'668}),
    [](const auto& param) { return std::string(param.param.name); });

// All four start at time 0, so b and d are due at 30,000 and a and c at 40,000. The earlier pair
// goes first although it was started in between, and inside each pair the one started first leads.
TEST(SequenceOrder, DueTogetherEarliestWakeFirstThenStartOrder) {
    Log log;
    Scheduler s;
    s.start(noteWait(log, "a", 0.04), nullptr);
    s.start(noteWait(log, "b", 0.03), nullptr);
    s.start(noteWait(log, "c", 0.04), nullptr);
    s.start(noteWait(log, "d", 0.03), nullptr);
    log.clear();
    frame(s, 50'000); // every deadline lies inside this one frame
    EXPECT_THAT(log, ElementsAre("b:end", "b:gone", "d:end", "d:gone", "a:end", "a:gone", "c:end",
                                 "c:gone"));
}

// "early" resumes at 20,000 and waits again until 40,000, the same deadline as "late". Its shorter
// first wait gains it nothing: on the tie, the one started first resumes first.
TEST(SequenceOrder, StartOrderIsKeptAcrossWaits) {
    Log log;
    Scheduler s;
    s.start(noteWait(log, "late", 0.04), nullptr);
    s.start(twoWaits(log, "early", 0.02, 0.02), nullptr); // started second, waits twice
    frame(s, 20'000);
    log.clear();
    frame(s, 20'000);
    EXPECT_THAT(log, ElementsAre("late:end", "late:gone", "early:end"));
}

// The second wait begins at 20,000 with its deadline already reached. It must still be left for
// the next frame, or a loop of zero waits would keep a single resumeDue call busy forever.
TEST(SequenceWaitZero, ZeroWaitInsideResumeComesBackNextFrame) {
    Log log;
    Scheduler s;
    s.start(twoWaits(log, "a", 0.02, 0), nullptr);
    frame(s, 20'000);
    EXPECT_THAT(log, ElementsAre("a:begin", "a:mid"));
    frame(s, 20'000);
    EXPECT_THAT(log, ElementsAre("a:begin", "a:mid", "a:end"));
}

TEST(SequenceCancel, SuspendedSequenceNeverRunsItsRestAndItsLocalsGo) {
    Log log;
    Scheduler s;
    const SeqHandle a = s.start(noteWait(log, "a", 0.02), nullptr);
    const SeqHandle b = s.start(noteWait(log, "b", 0.02), nullptr);
    s.cancel(a);
    // Here "a:gone" is logged before any frame has run: cancelling a suspended sequence destroys
    // its locals inside the cancel call.
    EXPECT_THAT(log, ElementsAre("a:begin", "b:begin", "a:gone"));
    EXPECT_FALSE(s.running(a));
    EXPECT_TRUE(s.running(b));
    // The first frame reaches both deadlines and the second would show a late wake of the
    // cancelled one.
    frame(s, 20'000);
    frame(s, 20'000);
    EXPECT_THAT(log, ElementsAre("a:begin", "b:begin", "a:gone", "b:end", "b:gone"));
    s.cancel(a); // again: nothing
}

// The handle is taken by reference because it does not exist yet when the coroutine is created; it
// is read only after the first wait, when start() has returned and the caller has stored it.
Sequence cancelsItself(Scheduler& s, Log& log, SeqHandle& self) {
    Guard g{&log, "self"};
    co_await seconds(0.02);
    s.cancel(self);
    // The handle counts as stopped from the cancel on, even though this very step is still
    // executing.
    log.push_back(s.running(self) ? "running" : "not running");
    log.push_back("rest of step");
    co_await seconds(0.02);
    log.push_back("resumed");
}

TEST(SequenceCancel, CancelFromItsOwnStepFinishesTheStepAndNeverResumes) {
    Log log;
    Scheduler s;
    SeqHandle self;
    self = s.start(cancelsItself(s, log, self), nullptr);
    frame(s, 20'000);
    // "self:gone" comes last: the coroutine cannot be destroyed while its own step is on the
    // stack, so that waits until the step suspends.
    EXPECT_THAT(log, ElementsAre("not running", "rest of step", "self:gone"));
    // Runs well past the second wait's deadline, at which a leftover wake would have logged
    // "resumed".
    for (int i = 0; i < 5; ++i) frame(s, 20'000);
    EXPECT_THAT(log, ElementsAre("not running", "rest of step", "self:gone"));
    EXPECT_EQ(s.runningCount(), 0u);
}

// Calls start() again and again from inside its own first step, so the scheduler is entered anew
// while the outer start() has not returned.
Sequence startsOthers(Scheduler& s, Log& log, int count) {
    log.push_back("outer:before");
    for (int i = 0; i < count; ++i)
        s.start(noteWait(log, "inner" + std::to_string(i), 0.02), nullptr);
    log.push_back("outer:after");
    co_await seconds(0.02);
    log.push_back("outer:end");
}

// inner0 begins its wait before the outer one reaches its own, yet the outer one resumes first.
// The tie is settled by the order of the start() calls, not by the order in which the waits began.
TEST(SequenceNested, StartFromInsideAStepRunsTheFirstStepAtOnce) {
    Log log;
    Scheduler s;
    s.start(startsOthers(s, log, 1), nullptr);
    EXPECT_THAT(log, ElementsAre("outer:before", "inner0:begin", "outer:after"));
    frame(s, 20'000);
    // Both wait the same: the outer one was started first.
    EXPECT_THAT(log, ElementsAre("outer:before", "inner0:begin", "outer:after", "outer:end",
                                 "inner0:end", "inner0:gone"));
}

TEST(SequenceNested, ManyStartsFromInsideAStepKeepEveryoneRunning) {
    // Enough to make the scheduler's tables grow while the outer step is on the stack.
    Log log;
    Scheduler s;
    s.start(startsOthers(s, log, 200), nullptr);
    // The outer sequence and its 200 inner ones.
    EXPECT_EQ(s.runningCount(), 201u);
    frame(s, 20'000);
    EXPECT_EQ(s.runningCount(), 0u);
    // The last entry is the guard's "inner199:gone", so the one before it shows that the last
    // sequence started also ran to its end.
    EXPECT_EQ(log[log.size() - 2], "inner199:end");
}

// Its first step runs nested inside the starter's step, so the sequence it cancels is further down
// the same stack and must not be destroyed there.
Sequence cancelsStarter(Scheduler& s, Log& log, const SeqHandle& starter) {
    Guard g{&log, "child"};
    s.cancel(starter);
    log.push_back(s.running(starter) ? "child: starter running" : "child: starter stopped");
    co_await seconds(0.02);
    log.push_back("child:end");
}

// The first wait lets the test store the handle before the child reads it; without it the child
// would cancel a default handle.
Sequence startsChild(Scheduler& s, Log& log, const SeqHandle& self) {
    Guard g{&log, "parent"};
    co_await seconds(0.02);
    s.start(cancelsStarter(s, log, self), nullptr);
    log.push_back("parent: rest of step");
    co_await seconds(0.02);
    log.push_back("parent:end");
}

TEST(SequenceNested, ChildThatCancelsItsStarterLetsTheStarterFinishItsStep) {
    Log log;
    Scheduler s;
    SeqHandle parent;
    parent = s.start(startsChild(s, log, parent), nullptr);
    frame(s, 20'000);
    // "parent:gone" follows "parent: rest of step": the cancel only marks the parent as stopped,
    // and its locals go when its step suspends. The child is independent of its starter and ends
    // one frame later.
    EXPECT_THAT(log, ElementsAre("child: starter stopped", "parent: rest of step", "parent:gone"));
    frame(s, 20'000);
    frame(s, 20'000);
    EXPECT_THAT(log, ElementsAre("child: starter stopped", "parent: rest of step", "parent:gone",
                                 "child:end", "child:gone"));
    EXPECT_FALSE(s.running(parent));
}

// Both handles name the same slot, so the slot alone cannot identify a sequence. The old handle
// must be told apart from the new one by what else it carries, or cancel(old) would end "next".
TEST(SeqHandleAfterEnd, FinishedHandleIsHarmlessAfterItsSlotIsReused) {
    Log log;
    Scheduler s;
    const SeqHandle old = s.start(noteWait(log, "old", 0.02), nullptr);
    frame(s, 20'000);
    ASSERT_FALSE(s.running(old));
    const SeqHandle next = s.start(noteWait(log, "next", 0.02), nullptr);
    ASSERT_EQ(next.slot, old.slot) << "the test needs the slot reused";
    EXPECT_FALSE(s.running(old));
    s.cancel(old);
    EXPECT_TRUE(s.running(next));
    frame(s, 20'000);
    EXPECT_EQ(log.back(), "next:gone");
    EXPECT_EQ(log[log.size() - 2], "next:end");
}

// Unlike a sequence that ended by itself, a cancelled one leaves its slot before its deadline.
// Both waits here are due at 20,000, and the log must still show "next" beginning, ending and
// going exactly once.
TEST(SeqHandleAfterEnd, CancelledHandleIsHarmlessAfterItsSlotIsReused) {
    Log log;
    Scheduler s;
    const SeqHandle old = s.start(noteWait(log, "old", 0.02), nullptr);
    s.cancel(old);
    const SeqHandle next = s.start(noteWait(log, "next", 0.02), nullptr);
    ASSERT_EQ(next.slot, old.slot);
    s.cancel(old);
    // The cancelled sequence's wake is still queued; it must not wake the new one early or twice.
    frame(s, 20'000);
    EXPECT_THAT(log, ElementsAre("old:begin", "old:gone", "next:begin", "next:end", "next:gone"));
}

TEST(SeqHandleAfterEnd, DefaultHandleIsNotRunning) {
    Scheduler s;
    // A default handle belongs to no sequence; asking about it or cancelling it has no effect.
    const SeqHandle none;
    EXPECT_FALSE(s.running(none));
    s.cancel(none);
    EXPECT_FALSE(s.running(s.start(Sequence{}, nullptr))) << "an empty sequence starts nothing";
}

// The log lives outside the inner block because the guards write to it while the scheduler is
// being destroyed. At 20,000 neither wait is over, so both sequences are still suspended then and
// go without their ":end".
TEST(SequenceEnd, DestroyingTheSchedulerEndsEverySequence) {
    Log log;
    {
        Scheduler s;
        s.start(noteWait(log, "a", 1), nullptr);
        s.start(noteWait(log, "b", 2), nullptr);
        frame(s, 20'000);
    }
    EXPECT_THAT(log, ElementsAre("a:begin", "b:begin", "a:gone", "b:gone"));
}

// The smallest script that can be made; the test below uses just its address, as the owner given
// to start().
class Owner final : public Script {
public:
    std::string_view className() const override { return "owner"; }
};

TEST(SequenceEnd, CancelOwnedByEndsOnlyThatOwnersSequences) {
    Log log;
    Scheduler s;
    Owner a, b;
    s.start(noteWait(log, "a1", 1), &a);
    s.start(noteWait(log, "b1", 1), &b);
    s.start(noteWait(log, "a2", 1), &a);
    log.clear();
    s.cancelOwnedBy(&a);
    // The two go inside the call, in start order, and the sequence started between them for the
    // other owner is left alone.
    EXPECT_THAT(log, ElementsAre("a1:gone", "a2:gone"));
    EXPECT_EQ(s.runningCount(), 1u);
}

// Sequences of scripts in a scene.

constexpr std::string_view kTwoScripts = R"(
[[object]]
name = "a"
[[object]]
name = "b"
[[script]]
class = "recA"
object = "a"
[[script]]
class = "recB"
object = "b"
)";

// Objects "a" and "b" with a recorder each; a's logs into `log`.
class SequenceOfScript : public ::testing::Test {
protected:
    // The classes are registered before the text that names them is loaded. The scripts' own start
    // runs later, in the first frame, so the log attached here still catches "a.start".
    void SetUp() override {
        h.registry.add<RecA>();
        h.registry.add<RecB>();
        ASSERT_TRUE(h.load(kTwoScripts));
        a = h.scene().script<RecA>();
        b = h.scene().script<RecB>();
        a->log = &log;
    }
    Log log; // outlives the scene, whose sequences note their end in it
    Harness h;
    RecA* a = nullptr;
    RecB* b = nullptr;
};

TEST_F(SequenceOfScript, DestroyingItsObjectEndsTheScriptsSequences) {
    // The fixture attaches only a's log; b needs one here so that its survival can be seen.
    b->log = &log;
    const SeqHandle ha = a->start(a->waitThenNote("s", 0.04));
    const SeqHandle hb = b->start(b->waitThenNote("s", 0.04));
    // One frame is too short for the wait of 0.04 seconds, so both sequences are still suspended
    // when the object is destroyed.
    h.frames(1);
    log.clear();
    h.object("a").destroy();
    EXPECT_THAT(log, ElementsAre("a.s:gone"));
    EXPECT_FALSE(a->running(ha));
    EXPECT_TRUE(b->running(hb));
    h.frames(1);
    // In the second frame b is updated before its sequence resumes, and the destroyed object's
    // script gets no update at all.
    EXPECT_THAT(log, ElementsAre("a.s:gone", "b.update", "b.s:end", "b.s:gone"));
}

TEST_F(SequenceOfScript, GoneObjectsScriptStopsAndItsWaitingSequenceNeverResumes) {
    // The sequence starts in frame 1 and its wait ends in frame 2. Updates come before resumes
    // within a frame, so destroying the object in frame 2's update reaches the sequence just
    // before it would have gone on.
    a->atStart = [](Recorder& r) { r.start(r.waitThenNote("s", 0.02)); };
    a->atUpdate = [](Recorder& r) {
        if (r.rt().frameCount() == 2) r.gameObject().destroy();
    };
    h.frames(3);
    // The object goes in frame 2's update, before its sequence was due.
    EXPECT_THAT(log, ElementsAre("a.start", "a.s:begin", "a.update", "a.update", "a.s:gone"));
}

// Destroying the object ends its script's sequences, including the one whose step is making the
// call. That step must still reach "a.destroy:after" before its locals go, as with a sequence that
// cancels itself.
TEST_F(SequenceOfScript, DestroyingItsOwnObjectFromItsStepFinishesTheStep) {
    a->start(a->destroyOwnObject());
    // More frames than needed, so that a later update or resume would show in the log.
    h.frames(4);
    // The object goes in frame 1's resume; it gets no update after it.
    EXPECT_THAT(log, ElementsAre("a.start", "a.update", "a.destroy:before", "a.destroy:after",
                                 "a.destroy:gone"));
    EXPECT_EQ(h.scene().scheduler().runningCount(), 0u);
}

} // namespace
} // namespace village::test

namespace village::test {
namespace {

// Stories started and stopped again and again: their long waits must not pile up, and what
// still runs keeps its time and order.
TEST(SequenceCancel, CancelledLongWaitsDoNotPileUp) {
    Log log;
    Scheduler s;
    // Started first with a wait of 1 second, it must outlast a thousand cancellations around it.
    const SeqHandle kept = s.start(noteWait(log, "kept", 1), nullptr);
    for (int i = 0; i < 1000; ++i) s.cancel(s.start(noteWait(log, "story", 200), nullptr));
    // If cancelled waits stayed queued until their deadline 200 seconds later, there would be 1001
    // wakes here. The bound leaves room for some stale ones, so they need not be removed at each
    // cancel.
    EXPECT_LT(s.pendingWakes(), 100u);
    EXPECT_TRUE(s.running(kept));
    // One second in frames of 20 ms is 50 frames, so the limit of 100 is reached only if "kept"
    // has lost its wake.
    runFrames(s, 20'000, 100, [&] { return !s.running(kept); });
    // The loop stops at the first frame on which "kept" is no longer running, so the time shows it
    // ended exactly at its deadline.
    EXPECT_EQ(s.now(), 1'000'000);
    EXPECT_EQ(std::count(log.begin(), log.end(), "kept:end"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "story:end"), 0);
}

} // namespace
} // namespace village::test
