// One physics step of a 200 kg two-wheeled body riding over 300 static boxes and a 200 × 200
// heightfield, built with the physics tests' fixture. Goal: at most 30 µs per 0.02 s step.
// Heap allocations per step are counted (bench/AllocationCounter); Bullet allocates
// through malloc (btAlignedAlloc) from pools made when the world is built, which this does not see.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/AllocationCounter.h"
#include "tests/engine/physics/PhysicsTestContext.h"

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
    const long before = bench::countedAllocations();
    long steps = 0;
    for (auto _ : state) {
        bench::setCountingAllocations(true);
        world.step(dt);
        bench::setCountingAllocations(false);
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
    const long allocations = bench::countedAllocations() - before;
    state.counters["allocs_per_step"] = steps ? double(allocations) / double(steps) : 0.0;
    state.counters["x_realtime"] = benchmark::Counter(dt, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["speed_m_s"] = tw.speed();
}
BENCHMARK(BM_PhysicsStepTwoWheelerOverBoxesAndTerrain)->Unit(benchmark::kMicrosecond);
