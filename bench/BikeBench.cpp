// The bike's cost: one BikeController physics step of the shipped template on its own, and a
// 60-second scripted ride of the BikeSandbox scene in whole frames (every component and system
// of a headless game run: input, UI, physics, camera, audio silenced).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "bench/GameApp.h"
#include "bench/AllocationCounter.h"
#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/App.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Device.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderComponents.h"
#include "engine/scenario/ScenarioRunner.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiSystem.h"
#include "game/Game.h"
#include "game/bike/BikeController.h"
#include "game/level_objects/BikeWatchdog.h"
#include "tests/game/bike/BikeRig.h"

namespace {

using engine::Vec3;
using game::test::BikeRig;

// The controller's step alone (the physics world does not advance), with input varying so every
// branch takes its turn: throttle, full throttle, brake button, braking, steering, weight shift.
void BM_BikeControllerStep(benchmark::State& state) {
    engine::Device::overrideMemoryMB(4096);
    BikeRig rig;
    if (!rig.spawnTemplate()) {
        state.SkipWithError(rig.loadErrors.c_str());
        return;
    }
    rig.ride(1.0f);
    int i = 0;
    const long allocationsBefore = bench::countedAllocations();
    bench::setCountingAllocations(true);
    for (auto _ : state) {
        const int phase = (i++ >> 6) & 3;
        rig.hub->Vertical = phase == 0 ? 0.5f : phase == 1 ? 1.0f : phase == 2 ? -1.0f : 0.0f;
        rig.hub->Horizontal = (i & 32) ? 0.6f : 0.0f;
        rig.hub->rearBrakeOn = phase == 2;
        rig.hub->VerticalMassShift = (i & 16) ? 0.5f : 0.0f;
        rig.bc->fixedUpdate();
        benchmark::ClobberMemory();
    }
    bench::setCountingAllocations(false);
    state.counters["allocations"] = static_cast<double>(bench::countedAllocations() - allocationsBefore);
    engine::Device::reset();
}
BENCHMARK(BM_BikeControllerStep);

// One physics step (wheels, body, contacts) of the shipped bike, standing still after settling or
// riding at 60 km/h on the stick; the controller's own step is timed above. Standing used to cost
// four times riding: the wheel solver ran every iteration of every substep on a resting bike.
void bikePhysicsStep(benchmark::State& state, float kmh) {
    engine::Device::overrideMemoryMB(4096);
    BikeRig rig;
    if (!rig.spawnTemplate()) {
        state.SkipWithError(rig.loadErrors.c_str());
        return;
    }
    rig.ride(2.0f);
    if (kmh > 0) {
        rig.hub->Vertical = 1 / 1.112f;
        for (int i = 0; i < 1000 && rig.bc->bikeSpeed < kmh; ++i) rig.ride(engine::Time::fixedDeltaTime);
    }
    engine::PhysicsWorld* world = engine::PhysicsWorld::of(rig.app.scene(), false);
    if (!world) {
        state.SkipWithError("no physics world");
        return;
    }
    for (auto _ : state) world->simulate(engine::Time::fixedDeltaTime);
    state.counters["kmh"] = rig.bc->bikeSpeed;
    engine::Device::reset();
}
void BM_BikePhysicsStepStanding(benchmark::State& state) { bikePhysicsStep(state, 0); }
void BM_BikePhysicsStepRiding(benchmark::State& state) { bikePhysicsStep(state, 60); }
BENCHMARK(BM_BikePhysicsStepStanding)->Unit(benchmark::kMicrosecond);
// 1000 steps: 20 s of riding, well inside the rig's floor.
BENCHMARK(BM_BikePhysicsStepRiding)->Unit(benchmark::kMicrosecond)->Iterations(1000);

// 60 seconds of game time in frames of 1/60 s on the BikeSandbox scene: full throttle with the
// "2" key, stick braking, steering waves on the axis over a steer that keeps the bike on the
// ground. Ridden straight, the bike left the ground's far end after 27 s and fell for four seconds
// before the watchdog put it back: the figure held a fall and a restart instead of riding.
// Reported as game seconds per real second.
//
// The steer follows a loop of the open ground, clear of the ramps, kickers and barriers, with the
// start on it: the full-throttle start is a wheelie that cannot steer, so the bike first runs
// across the loop and joins it from inside. It aims at a point of the loop ahead (pure pursuit:
// the arc through that point, made a steering angle by the wheelbase and the axis by the bike's
// steering range at its speed). At full throttle the tyres slide and the bike runs wide, up to
// 45 m, still 100 m inside the ground.
constexpr float kLoopRadius = 200.0f;                   // (m)
constexpr Vec3 kLoopCentre{0.0f, 0.0f, kLoopRadius};  // (m) the start (the origin) on the loop
constexpr float kLoopLookAhead = 40.0f;                 // (m) along the loop

// The axis that turns the bike onto the loop (before the clamp to ±1).
float loopSteer(const game::BikeController& bike) {
    const engine::Transform& t = bike.transform();
    const Vec3 p = t.position() - kLoopCentre;
    const float around = std::atan2(p.z, p.x) + kLoopLookAhead / kLoopRadius;
    const Vec3 aim = kLoopCentre + kLoopRadius * Vec3(std::cos(around), 0.0f, std::sin(around)) - t.position();
    const Vec3 f = t.forward();
    const float alpha = std::atan2(f.z * aim.x - f.x * aim.z, f.x * aim.x + f.z * aim.z);  // (rad) > 0: to the right
    const float curvature = 2.0f * std::sin(alpha) / std::max(std::hypot(aim.x, aim.z), 1.0f);  // (1/m)
    const float wheelbase = glm::length(bike.coll_frontWheel->transform().position() -
                                        bike.coll_rearWheel->transform().position());  // (m)
    const float steer = std::atan(wheelbase * curvature) * engine::math::kRad2Deg;  // (degrees)
    return bike.steeringRange() > 0 ? steer / bike.steeringRange() : 0.0f;
}

void BM_BikeRide60s(benchmark::State& state) {
    engine::Device::overrideMemoryMB(4096);
    game::registerAllTypes();  // the scene holds every kind of component the game has
    engine::installDefaultScenarioDrivers();
    auto& drive = engine::scenarioDrivers();
    for (auto _ : state) {
        state.PauseTiming();
        engine::Time::timeScale = 1.0f;
        engine::App app;
        if (!bench::addGameSystemsAndContent(app) || !app.loadSceneNow("BikeSandbox")) {
            state.SkipWithError("BikeSandbox does not load");
            return;
        }
        engine::SceneObject* bike = app.find("rigid_bike");
        const game::BikeController* bc = bike ? bike->getComponent<game::BikeController>() : nullptr;
        state.ResumeTiming();
        bool throttle = false;
        for (int n = 0; n < 3600; ++n) {
            const float t = static_cast<float>(n) / 60.0f;
            const bool wantThrottle = (static_cast<int>(t) % 10) < 8;
            if (wantThrottle != throttle) {
                throttle = wantThrottle;
                throttle ? drive.pressKey("2") : drive.releaseKey("2");
                drive.forceAxis("Vertical", throttle ? std::nullopt : std::optional<float>(-1.0f));
            }
            const float wave = 0.3f * std::sin(t * 0.7f);
            drive.forceAxis("Horizontal", std::clamp(wave + (bc ? loopSteer(*bc) : 0.0f), -1.0f, 1.0f));
            app.frame(1.0 / 60.0);
        }
        state.PauseTiming();
        drive.releaseKey("2");
        drive.forceAxis("Vertical", std::nullopt);
        drive.forceAxis("Horizontal", std::nullopt);
        benchmark::DoNotOptimize(bc ? bc->bikeSpeed : 0.0f);
        const game::BikeWatchdog* watchdog = bike ? bike->getComponent<game::BikeWatchdog>() : nullptr;
        if (watchdog && watchdog->catches() > 0) {
            state.SkipWithError("the watchdog caught the bike: the ride left riding");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["x_real_time"] =
        benchmark::Counter(60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    engine::Device::reset();
}
BENCHMARK(BM_BikeRide60s)->Unit(benchmark::kMillisecond);

}  // namespace
