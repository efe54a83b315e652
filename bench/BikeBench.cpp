// The bike's cost: one BikeController physics step on its own, and a 60-second scripted ride of
// whole frames (controller, physics, camera-free) on flat ground with ramps.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/Device.h"
#include "engine/core/Time.h"
#include "tests/game/bike/BikeRig.h"

namespace {
std::atomic<long> gAllocations{0};
std::atomic<bool> gCounting{false};
}  // namespace

// Counts allocations while a measured section runs; the bike step must make none.
void* operator new(std::size_t n) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using game::test::BikeRig;
using engine::Vec3;

// The controller's step alone (the physics world does not advance), with input varying so every
// branch takes its turn: throttle, full throttle, brake button, braking, steering, weight shift.
void BM_BikeControllerStep(benchmark::State& state) {
    engine::Device::overrideMemoryMB(4096);
    BikeRig rig;
    rig.spawn();
    rig.app.frame(0.02);
    int i = 0;
    gAllocations = 0;
    gCounting = true;
    for (auto _ : state) {
        const int phase = (i++ >> 6) & 3;
        rig.hub->Vertical = phase == 0 ? 0.5f : phase == 1 ? 1.0f : phase == 2 ? -1.0f : 0.0f;
        rig.hub->Horizontal = (i & 32) ? 0.6f : 0.0f;
        rig.hub->rearBrakeOn = phase == 2;
        rig.hub->VerticalMassShift = (i & 16) ? 0.5f : 0.0f;
        rig.bc->fixedUpdate();
        benchmark::ClobberMemory();
    }
    gCounting = false;
    state.counters["allocations"] = static_cast<double>(gAllocations.load());
    engine::Device::reset();
}
BENCHMARK(BM_BikeControllerStep);

// 60 seconds of game time in whole frames of one 0.02 s step each: full throttle, steering
// waves, a brake, weight shifts, over a few ramps. Reported as game seconds per real second.
void BM_BikeRide60s(benchmark::State& state) {
    engine::Device::overrideMemoryMB(4096);
    for (auto _ : state) {
        state.PauseTiming();
        BikeRig rig;
        for (int k = 0; k < 6; ++k) rig.ramp(Vec3(0, 0, 60.0f + k * 120.0f), 8.0f + k * 2.0f, 8.0f);
        rig.spawn();
        state.ResumeTiming();
        int n = 0;
        rig.ride(60.0f, [&] {
            const float t = static_cast<float>(n++) * 0.02f;
            rig.hub->Vertical = (static_cast<int>(t) % 10) < 8 ? 1.0f : -1.0f;
            rig.hub->Horizontal = 0.3f * std::sin(t * 0.7f);
            rig.hub->rearBrakeOn = (static_cast<int>(t) % 10) == 9;
        });
        benchmark::DoNotOptimize(rig.bc->bikeSpeed);
    }
    state.counters["x_real_time"] = benchmark::Counter(60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    engine::Device::reset();
}
BENCHMARK(BM_BikeRide60s)->Unit(benchmark::kMillisecond);

}  // namespace
