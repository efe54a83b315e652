// The shipped levels headless: loading one (the GamePlay scene and its level template, parse
// included, to the first frame) and riding one, a whole ride of the scripted line its scenario
// uses, from the start control to the finish (or 90 s), reported as game seconds per real second.
//
//   motostunt_bench --benchmark_filter=Level(Load|Ride)
#include <benchmark/benchmark.h>

#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/App.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Device.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/scenario/ScenarioRunner.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/Game.h"
#include "game/state/GameManager.h"
#include "tests/support/TempDataDir.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;  // (s)

struct LevelApp {
    testsupport::TempDataDir data;
    engine::App app;
    bool ok = false;
    LevelApp() {
        engine::Device::overrideMemoryMB(4096);
        engine::Device::overrideReachability(engine::NetworkReachability::NotReachable);
        game::registerAllTypes();
        engine::installDefaultScenarioDrivers();
        app.addSystem<engine::InputSystem>();
        app.addSystem<engine::PhysicsSystem>();
        app.addSystem<engine::TweenSystem>();
        app.addSystem<engine::UiSystem>();
        app.addSystem<engine::AudioSystem>(engine::AudioSystem::Output::Silent);
        std::vector<engine::ContentError> errors;
        ok = engine::registerContentScenes(app, errors);
    }
    ~LevelApp() {
        engine::Time::timeScale = 1.0f;
        engine::Device::reset();
    }
};

void BM_LevelLoad(benchmark::State& state) {
    LevelApp f;
    if (!f.ok) {
        state.SkipWithError("content does not load");
        return;
    }
    game::GameManager::Instance().CurrentLevel = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        f.app.loadSceneNow("Test_Basics");
        state.ResumeTiming();
        f.app.loadScene("GamePlay");
        f.app.frame(kFrame);  // the change, at the end of this frame
        f.app.frame(kFrame);  // the level's first frame: set-up and the bike spawned
        if (!f.app.find("rigid_bike")) {
            state.SkipWithError("the level did not start");
            break;
        }
    }
}

// The throttle each level's ride scenario holds (tests/scenarios/levelN_ride.json).
float rideThrottle(int level) { return level == 5 ? 0.85f : 0.7f; }

void BM_LevelRide(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    auto& drive = engine::scenarioDrivers();
    double gameSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            // A fresh app and data folder per ride, as a scenario file gets.
            LevelApp f;
            game::GameManager::Instance().CurrentLevel = level;
            if (!f.ok || !f.app.loadSceneNow("GamePlay")) {
                state.SkipWithError("GamePlay does not load");
                return;
            }
            f.app.frame(kFrame);
            engine::SceneObject* start = f.app.find("/Canvas/gameInControl");
            const std::string tapped = start ? f.app.system<engine::UiSystem>()->tap(*start) : "no start control";
            if (!tapped.empty()) {
                state.SkipWithError(tapped.c_str());
                return;
            }
            // The tap is handled on the next frame; the run starts when the controller says so.
            for (int i = 0; i < 10 && game::GameManager::Instance().gameComplete; ++i) f.app.frame(kFrame);
            if (game::GameManager::Instance().gameComplete) {
                state.SkipWithError("the start control did not start the run");
                return;
            }
            drive.forceAxis("Vertical", rideThrottle(level));
            drive.forceAxis("Horizontal", 0.0f);
            state.ResumeTiming();
            int n = 0;
            for (; n < 90 * 60 && !game::GameManager::Instance().gameComplete; ++n) f.app.frame(kFrame);
            state.PauseTiming();
            gameSeconds += n * kFrame;
            drive.forceAxis("Vertical", std::nullopt);
            drive.forceAxis("Horizontal", std::nullopt);
        }
        state.ResumeTiming();
    }
    state.counters["ride_s"] = gameSeconds / static_cast<double>(state.iterations());
    state.counters["x_real_time"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_LevelLoad)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelRide)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);
