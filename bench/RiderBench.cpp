// The rider's cost: one frame of BikerAnim and its Animator (blend tree, two more layers, two
// hand goals and the look-at) on the shipped rider, with the heap allocations it makes; and the
// physics step of the shipped bike with and without its ragdoll lying beside it.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/AllocationCounter.h"
#include "engine/core/Device.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/game/bike/BikeRig.h"
#include "tests/game/rider/RiderFixture.h"

namespace {

void BM_RiderEvaluation(benchmark::State& state) {
    game::test::RiderFixture f;
    if (!f.ok()) {
        state.SkipWithError(f.loadErrors.c_str());
        return;
    }
    f.frames(3);
    engine::Time::deltaTime = 1.0f / 60;
    // Slow enough that the slow-speed layer plays too: base blend tree, breathing, layer 3.
    f.ride(6.0f);
    int i = 0;
    const long allocationsBefore = bench::countedAllocations();
    bench::setCountingAllocations(true);
    for (auto _ : state) {
        const int phase = (i++ >> 5) & 3;
        f.hub->Horizontal = phase == 0 ? -1.0f : phase == 1 ? 0.6f : 0.0f;
        f.hub->VerticalMassShift = phase == 2 ? 1.0f : phase == 3 ? -1.0f : 0.0f;
        f.anim->update();
        f.animator->evaluate(1.0f / 60);
        benchmark::ClobberMemory();
    }
    bench::setCountingAllocations(false);
    state.counters["allocations"] = static_cast<double>(bench::countedAllocations() - allocationsBefore);
}
BENCHMARK(BM_RiderEvaluation)->Unit(benchmark::kMicrosecond);

// Arg 0: the bike alone (its rider animated, no bodies). Arg 1: the ragdoll's eleven bodies lying
// on the ground after a crash (they fall asleep once still). The difference is what a ragdoll
// adds to a step; BM_PhysicsStepRagdollFalling gives the same while he tumbles.
void BM_PhysicsStepRagdoll(benchmark::State& state) {
    engine::Device::overrideMemoryMB(4096);
    game::test::BikeRig rig;
    if (!rig.spawnTemplate()) {
        state.SkipWithError(rig.loadErrors.c_str());
        return;
    }
    rig.ride(0.5f);
    if (state.range(0) == 1) {
        rig.body->setVelocity(engine::Vec3(0, 0, 8));
        rig.bc->crashed = true;
        rig.ride(3.0f);
        if (!rig.app.find(game::rider::kRagdollCopyName)) {
            state.SkipWithError("no ragdoll was launched");
            return;
        }
    }
    engine::PhysicsWorld& world = *engine::PhysicsWorld::of(rig.app.scene());
    for (auto _ : state) {
        world.step(engine::Time::fixedDeltaTime);
        benchmark::ClobberMemory();
    }
    state.counters["bodies"] = world.bodyCount();
    engine::Device::reset();
}
BENCHMARK(BM_PhysicsStepRagdoll)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The first second after a crash at 30 km/h: the ragdoll leaves the seat, hits the ground and
// rolls. Time per physics step of the whole world (bike included), averaged over those 50 steps;
// the step that first builds the copy's bodies and joints is left out (a one-off at the crash).
void BM_PhysicsStepRagdollFalling(benchmark::State& state) {
    engine::Device::overrideMemoryMB(4096);
    game::test::BikeRig rig;
    if (!rig.spawnTemplate()) {
        state.SkipWithError(rig.loadErrors.c_str());
        return;
    }
    rig.ride(0.5f);
    engine::PhysicsWorld& world = *engine::PhysicsWorld::of(rig.app.scene());
    const int steps = 50;
    for (auto _ : state) {
        // A full restart each round: the bike back where it began, or a few thousand rounds ride it
        // off the floor and the ragdoll falls through empty space, which costs nothing.
        rig.hub->restartBike = rig.hub->fullRestartBike = true;
        rig.ride(0.02f);
        rig.hub->restartBike = rig.hub->fullRestartBike = false;
        rig.ride(0.3f);
        rig.body->setVelocity(engine::Vec3(0, 0, 30 / 3.6f));
        rig.bc->crashed = true;
        rig.app.frame(0.0);                        // the rider's update launches the ragdoll; no step runs
        world.step(engine::Time::fixedDeltaTime);  // builds the new bodies and joints: not a step's cost
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < steps; ++i) world.step(engine::Time::fixedDeltaTime);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
        state.SetIterationTime(took.count() / steps);
        if (!rig.app.find(game::rider::kRagdollCopyName)) {
            state.SkipWithError("no ragdoll was launched");
            return;
        }
    }
    engine::Device::reset();
}
BENCHMARK(BM_PhysicsStepRagdollFalling)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
