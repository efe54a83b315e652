#pragma once
// Runs timed sequences and timed calls. Waiting sequences sit in per-kind queues (a heap for
// scaled and real-time waits), so ten thousand idle sequences cost nothing per frame.
#include <coroutine>
#include <functional>
#include <queue>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Sequence.h"

namespace engine {

class Behaviour;

class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    static Scheduler& current();  // the running App's scheduler
    static Scheduler* currentOrNull();

    SequenceHandle start(Behaviour& owner, Sequence seq);
    void stop(SequenceHandle h);
    void stopAllOf(const Behaviour& owner);
    bool running(SequenceHandle h) const;
    size_t runningCount() const { return running_; }

    void addCall(Behaviour& owner, std::string name, std::function<void()> fn, double due, double period);
    void cancelCalls(const Behaviour& owner, std::string_view name = {});  // empty name: all
    bool hasCall(const Behaviour& owner, std::string_view name = {}) const;

    // Frame passes (the App calls these in the order of the frame).
    void runFixed();  // sequences waiting for the next fixed step
    void runTimed();  // due timed calls, then due sequences (frame, scaled, real time, conditions)

    // Used by the awaiter.
    void park(uint32_t slot, Sequence::Wait kind, double amount, std::function<bool()> condition, SequenceHandle other);
    void destroyAll();

private:
    struct Slot {
        std::coroutine_handle<Sequence::promise_type> h{};
        uint32_t generation = 1;
        Ref<Behaviour> owner;
        Behaviour* ownerRaw = nullptr;
        std::function<bool()> condition;
        std::vector<std::pair<uint32_t, uint32_t>> waiters;  // (slot, generation) waiting for this one
        bool active = false;
        bool executing = false;      // its body is on the call stack right now
        bool stopRequested = false;  // stopped from inside its own body: freed once it suspends
    };
    struct Timed {
        double due;
        uint32_t slot;
        uint32_t generation;
        bool operator>(const Timed& o) const { return due > o.due || (due == o.due && slot > o.slot); }
    };
    struct Parked {
        uint32_t slot;
        uint32_t generation;
        int64_t tick;  // frame or fixed-step count when parked: never resumed in the same pass
    };
    struct Call {
        Ref<Behaviour> owner;
        std::string name;
        std::function<void()> fn;
        double due;
        double period;  // <= 0: once
        bool cancelled = false;
    };

    void resume(uint32_t slot);
    void finish(uint32_t slot);
    void stopNow(uint32_t slot);
    bool conditionMet(uint32_t slot);  // polls a waiting condition; false once its sequence stopped
    std::vector<std::pair<uint32_t, uint32_t>> release(uint32_t slot);
    bool live(const Parked& p) const { return slots_[p.slot].active && slots_[p.slot].generation == p.generation; }

    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    size_t running_ = 0;
    std::vector<Parked> nextFrame_, nextFrameSwap_;
    std::vector<Parked> fixed_, fixedSwap_;
    std::vector<Parked> conditions_, conditionsSwap_;
    std::priority_queue<Timed, std::vector<Timed>, std::greater<>> scaled_, realtime_;
    std::vector<Call> calls_;
    int64_t fixedTicks_ = 0;
};

}  // namespace engine
