#pragma once
// Sequences: timed scripts written as C++20 coroutines.
//
//   Sequence scPlayer::waitForDoo3sec() {
//       startWait();
//       co_await seconds(3);
//       stopWait();
//   }
//
// A function returning Sequence returns it not started. Script::start(seq) runs its first step
// at once, inside the call; `co_await seconds(x)` suspends it until the first frame whose time
// is at least the time it began waiting plus x. Due sequences resume earliest wake first, then
// in the order they were started. Destroying a suspended sequence cancels it; loading another
// scene ends them all.
//
// Rules for writing one (g++ 12): one co_await per statement; no capturing lambda coroutines;
// member-function coroutines read best.

#include "engine/time.h"

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

namespace village {

class Scheduler;
class Script;

class [[nodiscard]] Sequence {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        std::uint32_t slot = 0;

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Sequence() { reset(); }

    Handle release() { return std::exchange(h_, {}); }

private:
    explicit Sequence(Handle h) : h_(h) {}
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

// Identifies one started sequence; stays safe to use after the sequence has ended.
struct SeqHandle {
    std::uint32_t slot = UINT32_MAX;
    std::uint32_t generation = 0;
    bool valid() const { return slot != UINT32_MAX; }
};

// Waits land on frames, so the scheduler keeps them in a wheel of frame-wide buckets: a due
// bucket is taken whole, a wait costs the same however many others are pending, and only the
// few waits longer than the wheel's turn sit in a heap until their bucket comes round.
class Scheduler {
public:
    // bucketWidth: the frame length, µs; any width is correct, frame-wide ones are fastest.
    explicit Scheduler(Time bucketWidth = 20'000);
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    ~Scheduler(); // ends every sequence still running

    // Runs the first step now; the sequence belongs to owner (may be null).
    SeqHandle start(Sequence seq, Script* owner);
    void cancel(SeqHandle h);
    void cancelOwnedBy(const Script* owner);
    bool running(SeqHandle h) const;
    std::size_t runningCount() const { return live_; }
    std::size_t pendingWakes() const { return pending_; } // cancelled ones included

    // The frame loop: a new frame's time, then resume what is due. Time never goes back.
    void setNow(Time now) {
        now_ = now;
        ++frame_;
    }
    Time now() const { return now_; }
    void resumeDue();

    // For the wait awaiter.
    void wakeAt(std::uint32_t slot, Time at);

private:
    struct Slot {
        Sequence::Handle handle;
        const Script* owner = nullptr;
        std::uint32_t generation = 0;
        std::uint64_t order = 0; // when it was started
        bool live = false;
        bool executing = false;     // its step is on the stack right now
        bool cancelPending = false; // cancelled while its step runs
    };
    struct Wake {
        Time at;
        std::uint64_t order;
        std::uint32_t slot;
        std::uint32_t generation;
        std::uint64_t frame; // the frame it began waiting in
    };
    static constexpr std::uint32_t kNone = UINT32_MAX;
    struct Node { // a wake in a bucket's list
        Wake wake;
        std::uint32_t next = kNone;
    };
    static constexpr std::int64_t kBuckets = 1024; // one turn: 20 s of 20 ms frames
    static bool later(const Wake& a, const Wake& b) {
        return a.at != b.at ? a.at > b.at : a.order > b.order;
    }
    std::int64_t bucketOf(Time at) const; // the first bucket whose end is at or after `at`
    void toBucket(std::int64_t bucket, const Wake& w);
    void takeBucket(std::int64_t bucket, bool dueOnly);
    void resume(std::uint32_t slot);
    void finish(std::uint32_t slot);
    void sweep(); // drops the wake entries of cancelled sequences

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    Time width_;
    std::vector<std::uint32_t> buckets_; // kBuckets list heads, bucket b at b % kBuckets
    std::vector<Node> nodes_;            // the lists' nodes, reused through freeNodes_
    std::uint32_t freeNodes_ = kNone;
    std::int64_t cursor_ = 0;  // the first bucket not yet taken
    std::vector<Wake> beyond_; // min-heap on (at, order): waits past the wheel's turn
    std::vector<Wake> carry_;  // waits already over when they began: due on the next frame
    std::vector<Wake> due_;
    Time now_ = 0;
    std::uint64_t frame_ = 0;
    std::uint64_t nextOrder_ = 0;
    std::size_t live_ = 0;
    std::size_t pending_ = 0;
    std::size_t cancelledWaiting_ = 0;
};

// `co_await seconds(x)`: the wait of a step, in seconds.
struct WaitSeconds {
    Time duration;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const {
        auto& p = h.promise();
        p.scheduler->wakeAt(p.slot, p.scheduler->now() + duration);
    }
    void await_resume() const noexcept {}
};

constexpr WaitSeconds seconds(double s) {
    return WaitSeconds{fromSeconds(s)};
}

} // namespace village
