// The front-end scenes headless: from asking for a scene to its first frame (the JSON read and
// parsed, the scene built, every start run), and one steady-state frame of the menu and the
// garage (UI, turntable, banner poll) with the heap allocations it makes.
#include <benchmark/benchmark.h>

#include "bench/GameApp.h"
#include "bench/AllocationCounter.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/App.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/DataFolder.h"
#include "engine/core/Device.h"
#include "engine/core/Preferences.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/Game.h"
#include "tests/support/TempDataDir.h"

namespace {

struct FrontendApp {
    testsupport::TempDataDir data;
    engine::App app;
    bool ok = false;
    FrontendApp() {
        engine::Device::overrideMemoryMB(4096);
        engine::Device::overrideReachability(engine::NetworkReachability::NotReachable);
        game::registerAllTypes();
        engine::Preferences::setInt("IsFirsttime", 0);  // the consent scene shows its dialog
        ok = bench::addGameSystemsAndContent(app);
    }
    ~FrontendApp() { engine::Device::reset(); }
};

// Load start to first frame: the change is asked for and happens at the end of a frame; the next
// frame is the scene's first (its starts run there).
void BM_FrontendSceneFirstFrame(benchmark::State& state, const char* scene) {
    FrontendApp f;
    if (!f.ok) {
        state.SkipWithError("content does not load");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        f.app.loadSceneNow(bench::kEmptyScene);
        state.ResumeTiming();
        f.app.loadScene(scene);
        f.app.frame(1.0 / 60);  // the change, at the end of this frame
        f.app.frame(1.0 / 60);  // the new scene's first frame
        if (f.app.scene().name() != scene) {
            state.SkipWithError("the scene did not open");
            break;
        }
    }
}
BENCHMARK_CAPTURE(BM_FrontendSceneFirstFrame, Consent, "Consent")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FrontendSceneFirstFrame, SplashScreen, "SplashScreen")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FrontendSceneFirstFrame, MainMenu, "MainMenu")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FrontendSceneFirstFrame, PlayerSelection, "PlayerSelection")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FrontendSceneFirstFrame, LevelSelection, "LevelSelection")->Unit(benchmark::kMillisecond);

// One frame of a front-end scene once it has settled (fade done, banner poll running).
void BM_FrontendFrame(benchmark::State& state, const char* scene) {
    FrontendApp f;
    if (!f.ok || !f.app.loadSceneNow(scene)) {
        state.SkipWithError("the scene does not load");
        return;
    }
    f.app.runFrames(120, 1.0 / 60);
    const long before = bench::countedAllocations();
    long frames = 0;
    bench::setCountingAllocations(true);
    for (auto _ : state) {
        f.app.frame(1.0 / 60);
        ++frames;
    }
    bench::setCountingAllocations(false);
    state.counters["allocations_per_frame"] =
        static_cast<double>(bench::countedAllocations() - before) / static_cast<double>(std::max(frames, 1L));
}
BENCHMARK_CAPTURE(BM_FrontendFrame, MainMenu, "MainMenu")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FrontendFrame, PlayerSelection, "PlayerSelection")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FrontendFrame, LevelSelection, "LevelSelection")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FrontendFrame, EmptyBaseline, bench::kEmptyScene)->Unit(benchmark::kMicrosecond);

}  // namespace
