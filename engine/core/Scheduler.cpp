#include "engine/core/Scheduler.h"

#include <algorithm>
#include <cassert>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
Scheduler* gCurrent = nullptr;
}

Scheduler::Scheduler() {
    slots_.emplace_back();  // slot 0 is never used
    gCurrent = this;
}

Scheduler::~Scheduler() {
    destroyAll();
    if (gCurrent == this) gCurrent = nullptr;
}

Scheduler& Scheduler::current() {
    assert(gCurrent && "no App is running");
    return *gCurrent;
}
Scheduler* Scheduler::currentOrNull() { return gCurrent; }

SequenceHandle Scheduler::start(Behaviour& owner, Sequence seq) {
    auto h = seq.release();
    if (!h) return {};
    uint32_t idx;
    if (!free_.empty()) {
        idx = free_.back();
        free_.pop_back();
    } else {
        idx = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[idx];
    s.h = h;
    s.owner = &owner;
    s.ownerRaw = &owner;
    s.active = true;
    h.promise().slot = idx;
    ++owner.sequenceCount_;
    ++running_;
    const SequenceHandle handle{idx, s.generation};
    resume(idx);  // runs synchronously until its first wait
    return handle;
}

bool Scheduler::running(SequenceHandle h) const {
    return h.index != 0 && h.index < slots_.size() && slots_[h.index].active && !slots_[h.index].stopRequested &&
           slots_[h.index].generation == h.generation;
}

void Scheduler::resume(uint32_t idx) {
    // An owner that is being destroyed runs nothing more, even before the end-of-frame teardown.
    if (Behaviour* owner = slots_[idx].owner.get(); !owner || owner->object().destroyed()) {
        stop({idx, slots_[idx].generation});
        return;
    }
    // The slot vector may grow while the body runs (it can start sequences): no references across.
    auto h = slots_[idx].h;
    slots_[idx].executing = true;
    h.resume();
    slots_[idx].executing = false;
    if (!slots_[idx].active) return;
    if (slots_[idx].stopRequested) {
        // Its own body stopped it (say, by deactivating its object): the frame is freed only now
        // that it has suspended, and nothing resumes it again.
        stopNow(idx);
        return;
    }
    if (slots_[idx].h.done()) finish(idx);
}

// Frees a slot and returns whoever was waiting for it.
std::vector<std::pair<uint32_t, uint32_t>> Scheduler::release(uint32_t idx) {
    Slot& s = slots_[idx];
    s.h.destroy();
    s.h = {};
    s.active = false;
    s.stopRequested = false;
    ++s.generation;
    s.condition = nullptr;
    if (s.ownerRaw && s.owner.get() == s.ownerRaw) --s.ownerRaw->sequenceCount_;
    s.owner.reset();
    s.ownerRaw = nullptr;
    --running_;
    std::vector<std::pair<uint32_t, uint32_t>> waiters;
    waiters.swap(s.waiters);
    free_.push_back(idx);
    return waiters;
}

void Scheduler::finish(uint32_t idx) {
    // Whoever waited for this sequence goes on now, in the order they started waiting.
    for (auto [w, gen] : release(idx))
        if (slots_[w].active && slots_[w].generation == gen) resume(w);
}

void Scheduler::stop(SequenceHandle h) {
    if (!running(h)) return;
    if (slots_[h.index].executing) {
        // Destroying a coroutine frame from inside its own body would pull the stack out from under
        // it; finish the job in resume() once it suspends.
        slots_[h.index].stopRequested = true;
        return;
    }
    stopNow(h.index);
}

void Scheduler::stopNow(uint32_t idx) {
    // Sequences waiting for a stopped one resume on the next frame (they may belong to an owner that
    // is being torn down right now; the frame pass checks again).
    for (auto [w, gen] : release(idx))
        if (slots_[w].active && slots_[w].generation == gen) nextFrame_.push_back({w, gen, Time::frameCount});
}

void Scheduler::stopAllOf(const Behaviour& owner) {
    for (uint32_t i = 1; i < slots_.size() && owner.sequenceCount_ > 0; ++i)
        if (slots_[i].active && slots_[i].ownerRaw == &owner) stop({i, slots_[i].generation});
}

void Scheduler::park(uint32_t slot, Sequence::Wait kind, double amount, std::function<bool()> condition,
                     SequenceHandle other) {
    Slot& s = slots_[slot];
    const uint32_t gen = s.generation;
    switch (kind) {
        case Sequence::Wait::Frame:
        case Sequence::Wait::None: nextFrame_.push_back({slot, gen, Time::frameCount}); break;
        case Sequence::Wait::Scaled: scaled_.push({Time::time + amount, slot, gen}); break;
        case Sequence::Wait::Realtime: realtime_.push({Time::realtimeSinceStartup + amount, slot, gen}); break;
        case Sequence::Wait::Fixed: fixed_.push_back({slot, gen, fixedTicks_}); break;
        case Sequence::Wait::Condition:
            s.condition = std::move(condition);
            conditions_.push_back({slot, gen, Time::frameCount});
            break;
        case Sequence::Wait::Sequence: slots_[other.index].waiters.push_back({slot, gen}); break;
    }
}

void Scheduler::runFixed() {
    ++fixedTicks_;
    if (fixed_.empty()) return;
    // Everything parked before this pass resumes; what parks again while resuming waits for the next step.
    fixedSwap_.clear();
    fixedSwap_.swap(fixed_);
    for (const Parked& p : fixedSwap_)
        if (live(p)) resume(p.slot);
}

void Scheduler::runTimed() {
    // Timed calls first. New calls added by a call wait for the next pass.
    if (!calls_.empty()) {
        const size_t n = calls_.size();
        for (size_t i = 0; i < n; ++i) {
            if (calls_[i].cancelled || calls_[i].due > Time::time) continue;
            if (!calls_[i].owner) {
                calls_[i].cancelled = true;
                continue;
            }
            if (calls_[i].period > 0) calls_[i].due += calls_[i].period;
            else calls_[i].cancelled = true;
            auto fn = calls_[i].fn;  // the call may add calls and reallocate the list
            fn();
        }
        calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const Call& c) { return c.cancelled; }),
                     calls_.end());
    }

    const int64_t frame = Time::frameCount;
    if (!nextFrame_.empty()) {
        nextFrameSwap_.clear();
        nextFrameSwap_.swap(nextFrame_);
        for (const Parked& p : nextFrameSwap_) {
            if (!live(p)) continue;
            if (p.tick < frame) resume(p.slot);
            else nextFrame_.push_back(p);  // parked during this very pass
        }
    }
    // Take what is due before resuming any of it: a body that waits again for 0 s (or less) would be
    // due at once and spin this pass forever; it goes on next frame instead.
    auto resumeDue = [this](auto& queue, double now) {
        std::vector<Timed> due;
        while (!queue.empty() && queue.top().due <= now) {
            due.push_back(queue.top());
            queue.pop();
        }
        for (const Timed& t : due)
            if (slots_[t.slot].active && slots_[t.slot].generation == t.generation) resume(t.slot);
    };
    resumeDue(scaled_, Time::time);
    resumeDue(realtime_, Time::realtimeSinceStartup);
    if (!conditions_.empty()) {
        conditionsSwap_.clear();
        conditionsSwap_.swap(conditions_);
        for (const Parked& p : conditionsSwap_) {
            if (!live(p)) continue;
            if (p.tick < frame && conditionMet(p.slot)) resume(p.slot);
            else if (live(p)) conditions_.push_back(p);
        }
    }
}

bool Scheduler::conditionMet(uint32_t idx) {
    // An owner that is going away polls nothing more; resume() stops its sequence.
    if (Behaviour* owner = slots_[idx].owner.get(); !owner || owner->object().destroyed()) return true;
    // The condition is game code: it may start sequences (the slot list grows and moves), or stop its
    // own sequence, directly or by switching its object off. It runs out of the slot, and counts as
    // the sequence's body so that a stop waits until it has returned.
    std::function<bool()> condition = std::move(slots_[idx].condition);
    slots_[idx].executing = true;
    const bool met = condition();
    slots_[idx].executing = false;
    if (slots_[idx].stopRequested) {
        stopNow(idx);
        return false;
    }
    if (!met) slots_[idx].condition = std::move(condition);
    return met;
}

void Scheduler::addCall(Behaviour& owner, std::string name, std::function<void()> fn, double delay, double period) {
    calls_.push_back({Ref<Behaviour>(&owner), std::move(name), std::move(fn), Time::time + delay, period});
}

void Scheduler::cancelCalls(const Behaviour& owner, std::string_view name) {
    for (Call& c : calls_)
        if (c.owner.id() == owner.id() && (name.empty() || c.name == name)) c.cancelled = true;
}

bool Scheduler::hasCall(const Behaviour& owner, std::string_view name) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) {
        return !c.cancelled && c.owner.id() == owner.id() && (name.empty() || c.name == name);
    });
}

void Scheduler::destroyAll() {
    for (uint32_t i = 1; i < slots_.size(); ++i)
        if (slots_[i].active) stop({i, slots_[i].generation});
    nextFrame_.clear();
    fixed_.clear();
    conditions_.clear();
    scaled_ = {};
    realtime_ = {};
    calls_.clear();
}

}  // namespace engine
