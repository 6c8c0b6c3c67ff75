#include "engine/sequence.h"

#include <algorithm>

namespace village {

Scheduler::Scheduler(Time bucketWidth)
    : width_(bucketWidth > 0 ? bucketWidth : 20'000), buckets_(kBuckets, kNone) {
    nodes_.reserve(64);
    due_.reserve(64);
    carry_.reserve(16);
    beyond_.reserve(16);
}

Scheduler::~Scheduler() {
    for (auto& s : slots_)
        if (s.live && s.handle) s.handle.destroy();
}

SeqHandle Scheduler::start(Sequence seq, Script* owner) {
    Sequence::Handle h = seq.release();
    if (!h) return {};
    std::uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[slot];
    s.handle = h;
    s.owner = owner;
    s.order = nextOrder_++;
    s.live = true;
    s.cancelPending = false;
    ++live_;
    h.promise().scheduler = this;
    h.promise().slot = slot;
    const SeqHandle id{slot, s.generation};
    resume(slot);
    return id;
}

void Scheduler::resume(std::uint32_t slot) {
    slots_[slot].executing = true;
    slots_[slot].handle.resume(); // may start other sequences: slots_ can grow here
    Slot& s = slots_[slot];
    s.executing = false;
    if (s.handle.done() || s.cancelPending) finish(slot);
}

void Scheduler::finish(std::uint32_t slot) {
    Slot& s = slots_[slot];
    s.handle.destroy();
    s.handle = {};
    s.live = false;
    s.cancelPending = false;
    s.owner = nullptr;
    ++s.generation;
    --live_;
    free_.push_back(slot);
}

void Scheduler::cancel(SeqHandle h) {
    if (!running(h)) return;
    // A sequence whose step is running (it may have started the one that cancels it) finishes
    // that step first; its frame goes when the step returns.
    if (slots_[h.slot].executing) {
        slots_[h.slot].cancelPending = true;
        return;
    }
    finish(h.slot);
    // Its wake entry stays in the heap until its time; many long waits cancelled early would
    // pile up, so they are swept once they outnumber the live sequences.
    if (++cancelledWaiting_ > live_ + 64) sweep();
}

void Scheduler::cancelOwnedBy(const Script* owner) {
    for (std::uint32_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].live && slots_[i].owner == owner) cancel({i, slots_[i].generation});
}

bool Scheduler::running(SeqHandle h) const {
    return h.valid() && h.slot < slots_.size() && slots_[h.slot].live &&
           slots_[h.slot].generation == h.generation && !slots_[h.slot].cancelPending;
}

std::int64_t Scheduler::bucketOf(Time at) const {
    const std::int64_t q = at / width_;
    return at % width_ > 0 ? q + 1 : q; // division truncates: rounds up below zero already
}

void Scheduler::toBucket(std::int64_t bucket, const Wake& w) {
    std::uint32_t& head = buckets_[static_cast<std::size_t>(bucket % kBuckets)];
    std::uint32_t n;
    if (freeNodes_ != kNone) {
        n = freeNodes_;
        freeNodes_ = nodes_[n].next;
        nodes_[n] = {w, head};
    } else {
        n = static_cast<std::uint32_t>(nodes_.size());
        nodes_.push_back({w, head});
    }
    head = n;
}

// Moves the bucket's wakes (only those already over, with dueOnly) to due_.
void Scheduler::takeBucket(std::int64_t bucket, bool dueOnly) {
    std::uint32_t* link = &buckets_[static_cast<std::size_t>(bucket % kBuckets)];
    while (*link != kNone) {
        const std::uint32_t n = *link;
        Node& node = nodes_[n];
        if (dueOnly && node.wake.at > now_) {
            link = &node.next;
            continue;
        }
        due_.push_back(node.wake);
        *link = node.next;
        node.next = freeNodes_;
        freeNodes_ = n;
    }
}

void Scheduler::wakeAt(std::uint32_t slot, Time at) {
    const Wake w{at, slots_[slot].order, slot, slots_[slot].generation, frame_};
    ++pending_;
    // A wait always ends on a later frame than it began: one already over, even for 0
    // seconds, comes back on the next.
    if (at <= now_) {
        carry_.push_back(w);
        return;
    }
    const std::int64_t b = bucketOf(at);
    if (b >= cursor_ && b < cursor_ + kBuckets) return toBucket(b, w);
    beyond_.push_back(w);
    std::push_heap(beyond_.begin(), beyond_.end(), later);
}

void Scheduler::sweep() {
    const auto dead = [this](const Wake& w) { return !running({w.slot, w.generation}); };
    pending_ = 0;
    for (std::uint32_t& head : buckets_) {
        std::uint32_t* link = &head;
        while (*link != kNone) {
            const std::uint32_t n = *link;
            if (!dead(nodes_[n].wake)) {
                ++pending_;
                link = &nodes_[n].next;
                continue;
            }
            *link = nodes_[n].next;
            nodes_[n].next = freeNodes_;
            freeNodes_ = n;
        }
    }
    std::erase_if(carry_, dead);
    std::erase_if(beyond_, dead);
    std::make_heap(beyond_.begin(), beyond_.end(), later);
    pending_ += carry_.size() + beyond_.size();
    cancelledWaiting_ = 0;
}

void Scheduler::resumeDue() {
    // Take this frame's batch first; what its steps start or wait for comes later.
    due_.clear();
    std::size_t kept = 0;
    for (const Wake& w : carry_) {
        if (w.frame == frame_)
            carry_[kept++] = w; // began in this very frame
        else
            due_.push_back(w);
    }
    carry_.resize(kept);

    std::int64_t last = now_ / width_; // the last bucket that ends by now
    if (now_ % width_ < 0) --last;
    if (last >= cursor_) {
        const std::int64_t end = std::min(last, cursor_ + kBuckets - 1);
        for (std::int64_t b = cursor_; b <= end; ++b) takeBucket(b, false);
        cursor_ = last + 1;
    }
    if (now_ != last * width_) takeBucket(cursor_, true); // now falls inside this bucket
    // Long waits join the wheel once their bucket is within a turn.
    while (!beyond_.empty()) {
        const Wake w = beyond_.front();
        const std::int64_t b = bucketOf(w.at);
        if (w.at > now_ && (b < cursor_ || b >= cursor_ + kBuckets)) break;
        std::pop_heap(beyond_.begin(), beyond_.end(), later);
        beyond_.pop_back();
        if (w.at <= now_)
            due_.push_back(w);
        else
            toBucket(b, w);
    }
    pending_ -= due_.size();

    // Earliest wake first, then the order they were started.
    std::sort(due_.begin(), due_.end(), [](const Wake& a, const Wake& b) { return later(b, a); });
    for (std::size_t i = 0; i < due_.size(); ++i)
        if (running({due_[i].slot, due_[i].generation})) resume(due_[i].slot);
}

} // namespace village
