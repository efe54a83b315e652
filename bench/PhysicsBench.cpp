// One physics step of a 200 kg two-wheeled body riding over 300 static boxes and a 200 × 200
// heightfield, built with the physics tests' fixture. Goal: at most 30 µs per 0.02 s step.
// Heap allocations per step are counted with a replaced global operator new; Bullet allocates
// through malloc (btAlignedAlloc) from pools made when the world is built, which this does not see.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "tests/engine/physics/PhysicsTestContext.h"

namespace {
std::atomic<long> gAllocations{0};
bool gCounting = false;  // only allocations inside the physics step count
}  // namespace

void* operator new(std::size_t n) {
    if (gCounting) gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// The replaced new allocates with malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

using namespace engine;
using namespace engine::test;

static void BM_PhysicsStepTwoWheelerOverBoxesAndTerrain(benchmark::State& state) {
    PhysicsTestContext ctx;
    ctx.createTerrain(Vec3(-100, 0, -100), 200, 1.0f);
    for (int i = 0; i < 300; ++i) {
        const float x = float((i % 20) - 10) * 9.0f + 4.0f;
        const float z = float((i / 20) - 7) * 12.0f + 6.0f;
        ctx.createBox(Vec3(x, 0.5f, z), Vec3(1.5f, 1.0f, 1.5f), math::angleAxis(float(i * 37 % 90), Vec3(0, 1, 0)));
    }
    TwoWheeler tw = ctx.createTwoWheeler(Vec3(-2, 0.4f, -90));
    tw.setMotor(120.0f);
    PhysicsWorld& world = ctx.world();
    const float dt = 0.02f;
    for (int i = 0; i < 100; ++i) world.step(dt);  // settle, reach steady state
    const long before = gAllocations.load();
    long steps = 0;
    for (auto _ : state) {
        gCounting = true;
        world.step(dt);
        gCounting = false;
        ++steps;
        // Keep it riding over the field: back to the start when it gets far or gets stuck.
        const Vec3 p = tw.root->transform().position();
        if (p.z > 80.0f || p.y < -1.0f || std::fabs(p.x) > 90.0f || (steps % 50 == 0 && tw.speed() < 0.5f)) {
            state.PauseTiming();
            tw.root->transform().setPositionAndRotation(Vec3(-2, 1.0f, -90), Quat(1, 0, 0, 0));
            tw.body->setVelocity(Vec3(0, 0, 3));
            world.step(dt);
            state.ResumeTiming();
        }
    }
    const long allocations = gAllocations.load() - before;
    state.counters["allocs_per_step"] = steps ? double(allocations) / double(steps) : 0.0;
    state.counters["x_realtime"] = benchmark::Counter(dt, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["speed_m_s"] = tw.speed();
}
BENCHMARK(BM_PhysicsStepTwoWheelerOverBoxesAndTerrain)->Unit(benchmark::kMicrosecond);
