// The engine frame: behaviours' hooks, fixed steps and idle timed sequences.
#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"
#include "engine/core/App.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

class Busy : public Behaviour {
public:
    ENGINE_TYPE(Busy)
    float acc = 0;
    void update() override { acc += Time::deltaTime; }
    void fixedUpdate() override { acc -= Time::deltaTime * 0.5f; }
};

Sequence idle(float seconds) { co_await WaitForSeconds{seconds}; }
Sequence instant() { co_return; }
Sequence oneFrame() { co_await NextFrame{}; }

// 1,000 behaviours with update and fixed update, two fixed steps per frame, 10,000 waiting sequences.
void BM_Frame(benchmark::State& state) {
    App app;
    Behaviour* owner = nullptr;
    for (int i = 0; i < 1000; ++i) owner = &app.scene().createObject(std::to_string(i)).addComponent<Busy>();
    for (int i = 0; i < 10000; ++i) owner->startCoroutine(idle(1e9f));
    app.frame(0.04);
    const long before = bench::countedAllocations();
    for (auto _ : state) {
        bench::setCountingAllocations(true);
        app.frame(0.04);  // 0.04 s = two 0.02 s steps
        bench::setCountingAllocations(false);
    }
    state.counters["sequences"] = static_cast<double>(app.scheduler().runningCount());
    state.counters["allocs/frame"] =
        static_cast<double>(bench::countedAllocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

void BM_StartAndFinishSequence(benchmark::State& state) {
    App app;
    Busy& owner = app.scene().createObject("B").addComponent<Busy>();
    for (auto _ : state) owner.startCoroutine(instant());
}
BENCHMARK(BM_StartAndFinishSequence);

// A sequence that waits one frame: start, park, resume, finish.
void BM_SequenceThroughOneFrame(benchmark::State& state) {
    App app;
    Busy& owner = app.scene().createObject("B").addComponent<Busy>();
    for (auto _ : state) {
        owner.startCoroutine(oneFrame());
        app.frame(0.001);
    }
}
BENCHMARK(BM_SequenceThroughOneFrame);

}  // namespace
