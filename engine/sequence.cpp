#include "engine/sequence.h"

#include <algorithm>

namespace village {

Scheduler::Scheduler() {
    heap_.reserve(64);
    due_.reserve(64);
    notYet_.reserve(16);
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

void Scheduler::wakeAt(std::uint32_t slot, Time at) {
    heap_.push_back({at, slots_[slot].order, slot, slots_[slot].generation, frame_});
    std::push_heap(heap_.begin(), heap_.end(), later);
}

void Scheduler::sweep() {
    std::erase_if(heap_, [this](const Wake& w) { return !running({w.slot, w.generation}); });
    std::make_heap(heap_.begin(), heap_.end(), later);
    cancelledWaiting_ = 0;
}

void Scheduler::resumeDue() {
    // Take this frame's batch first. A wait always ends on a later frame than it began: one
    // begun in this frame, even for 0 seconds, comes back on the next.
    due_.clear();
    notYet_.clear();
    while (!heap_.empty() && heap_.front().at <= now_) {
        std::pop_heap(heap_.begin(), heap_.end(), later);
        (heap_.back().frame == frame_ ? notYet_ : due_).push_back(heap_.back());
        heap_.pop_back();
    }
    for (const Wake& w : notYet_) {
        heap_.push_back(w);
        std::push_heap(heap_.begin(), heap_.end(), later);
    }
    for (const Wake& w : due_)
        if (running({w.slot, w.generation})) resume(w.slot);
}

} // namespace village
