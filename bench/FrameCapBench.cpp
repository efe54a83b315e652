// What the frame cap saves: level 1 in the windowed loop (offscreen here) for two seconds at the
// player's 60 and 30 frames/s caps and with no cap, reporting the frame rate held and the CPU the
// whole process used (every thread: Mesa's rasteriser pool too) as a share of one core and per
// frame. The cap sleeps until the next frame is due, so capped CPU should fall with the rate.
// Needs SDL_VIDEODRIVER=offscreen when there is no display.
//
//   motostunt_bench --benchmark_filter=FrameCap
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/GameApp.h"
#include "bench/ProcessFigures.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/App.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Device.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/scenario/ScenarioRunner.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/Game.h"
#include "game/state/GameManager.h"

namespace {

using Clock = std::chrono::steady_clock;

// Argument: the cap in frames/s (0: none).
void BM_FrameCap(benchmark::State& state) {
    static const bool registered = [] {
        game::registerAllTypes();
        engine::installDefaultScenarioDrivers();
        return true;
    }();
    (void)registered;
    const int cap = int(state.range(0));
    engine::Device::overrideMemoryMB(4096);
    engine::Time::timeScale = 1.0f;
    constexpr double kSeconds = 2.0;
    double fps = 0, cpuPercent = 0, cpuMsPerFrame = 0;
    for (auto _ : state) {
        engine::App app;
        bench::addGameSystems(app);
        app.addSystem<engine::RenderSystem>(app);
        std::vector<engine::ContentError> errors;
        game::GameManager::Instance().CurrentLevel = 1;
        if (!engine::registerContentScenes(app, errors) || !app.loadSceneNow("GamePlay")) {
            state.SkipWithError("GamePlay does not load");
            return;
        }
        app.frame(1.0 / 60.0);
        if (engine::SceneObject* start = app.find("/Canvas/gameInControl")) app.system<engine::UiSystem>()->tap(*start);
        engine::scenarioDrivers().forceAxis("Vertical", 0.6f);

        engine::WindowOptions o;
        o.targetFrameRate = cap;
        o.vsync = cap > 0;
        // Uncapped, run as many frames as two seconds at 60 would take: it reports how fast it goes.
        o.frames = int(kSeconds * (cap > 0 ? cap : 60));
        const double cpu0 = bench::processCpuMs();
        const auto t0 = Clock::now();
        if (engine::runWindowed(app, o) != 0) {
            state.SkipWithError("no window");
            return;
        }
        const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        const double cpuMs = bench::processCpuMs() - cpu0;
        engine::scenarioDrivers().forceAxis("Vertical", std::nullopt);
        fps = o.frames * 1000.0 / wallMs;
        cpuPercent = 100.0 * cpuMs / wallMs;
        cpuMsPerFrame = cpuMs / o.frames;
    }
    state.counters["fps"] = fps;
    state.counters["cpuPercentOfOneCore"] = cpuPercent;
    state.counters["cpuMsPerFrame"] = cpuMsPerFrame;
    engine::Device::reset();
}

}  // namespace

BENCHMARK(BM_FrameCap)->Arg(60)->Arg(30)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
