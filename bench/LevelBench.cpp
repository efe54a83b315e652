// The shipped levels headless: loading one (the GamePlay scene and its level template, parse
// included, to the first frame) and riding one, a whole ride as the level's ride scenario steers
// it, from the start control to the finish, reported as game seconds per real second.
//
//   motostunt_bench --benchmark_filter=Level(Load|Ride)
#include <benchmark/benchmark.h>

#include "bench/GameApp.h"

#include <unistd.h>

#include <fmt/format.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/App.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Device.h"
#include "engine/core/Log.h"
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
        ok = bench::addGameSystemsAndContent(app);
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
        f.app.loadSceneNow(bench::kEmptyScene);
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

// The systems a game run has, without a window or a sound device.
void addGameSystems(engine::App& app) { bench::addGameSystemsAndContent(app); }

// The level's ride scenario (tests/scenarios/levelN_ride.json) played by the scenario runner, so
// the bench steers through the slaloms exactly as the level's ride does, in frames of 1/60 s as
// the headless game runs. Only the ride is timed: from the throttle opening after the start
// control to its release at the finish; the checks along the way are the runner's few lookups.
void BM_LevelRide(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const std::filesystem::path source =
        std::filesystem::path(MOTOSTUNT_SOURCE_DIR) / "tests" / "scenarios" / fmt::format("level{}_ride.json", level);
    std::ifstream in(source);
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded()) {
        state.SkipWithError("the level's ride scenario does not read");
        return;
    }
    doc["options"]["frame_seconds"] = kFrame;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / fmt::format("motostunt-bench-level{}-{}.json", level, ::getpid());
    std::ofstream(file) << doc.dump();

    engine::Device::overrideMemoryMB(4096);
    game::registerAllTypes();
    engine::installDefaultScenarioDrivers();
    engine::log::setConsole(false);
    engine::ScenarioRunOptions options;
    options.setupApp = addGameSystems;
    int64_t rideStart = -1, rideFrames = 0;
    options.beforeStep = [&](const nlohmann::json& step) {
        if (step.value("axis", "") != "Vertical") return;
        const bool opens = !step["value"].is_null();
        if (opens && rideStart < 0) {
            rideStart = engine::Time::frameCount;
            state.ResumeTiming();
        } else if (!opens && rideStart >= 0) {
            state.PauseTiming();
            rideFrames += engine::Time::frameCount - rideStart;
            rideStart = -1;
        }
    };
    for (auto _ : state) {
        state.PauseTiming();
        nlohmann::json report;
        const engine::ScenarioStatus status = engine::runScenarioFile(file, options, report);
        if (rideStart >= 0) {  // the throttle was never let go: timed to the end of the file
            rideFrames += engine::Time::frameCount - rideStart;
            rideStart = -1;
        } else {
            state.ResumeTiming();
        }
        if (status != engine::ScenarioStatus::Passed || rideFrames == 0) {
            state.SkipWithError(fmt::format("the level's ride failed: {}", report.dump()).c_str());
            break;
        }
    }
    engine::log::setConsole(true);
    std::filesystem::remove(file);
    const double gameSeconds = static_cast<double>(rideFrames) * kFrame;
    state.counters["ride_s"] = gameSeconds / static_cast<double>(state.iterations());
    state.counters["x_real_time"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
    engine::Device::reset();
}

}  // namespace

BENCHMARK(BM_LevelLoad)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelRide)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);
