// What the HUD alone costs to draw: level 1's riding HUD (after the start fade) drawn again and
// again over a cleared screen with the 3D pass left out, at 1280x720 on this machine's GL (Mesa
// llvmpipe). The game does not move between draws, so every draw is the same work.
//
//   motostunt_bench --benchmark_filter=HudRender        /1 with the HUD, /0 the bare clear
//
// "cpuMs" is the CPU time of every thread per draw, the rasteriser's included: it moves far less
// with the machine's load than wall time does, so /1 minus /0 is the HUD's cost on a busy machine
// too (LP_NUM_THREADS=1 for one raster thread). Needs SDL_VIDEODRIVER=offscreen without a display.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/GameApp.h"
#include "bench/ProcessFigures.h"
#include "engine/core/App.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Device.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/GlContext.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/UiDrawList.h"
#include "engine/scenario/ScenarioRunner.h"
#include "engine/ui/UiSystem.h"
#include "game/Game.h"
#include "game/state/GameManager.h"

namespace {

void BM_HudRender(benchmark::State& state) {
    const bool hud = state.range(0) != 0;
    constexpr int kWidth = 1280, kHeight = 720;
    static const bool registered = [] {
        game::registerAllTypes();
        engine::installDefaultScenarioDrivers();
        return true;
    }();
    (void)registered;
    engine::Device::overrideMemoryMB(4096);
    engine::Time::timeScale = 1.0f;
    std::string error;
    auto context = bench::hiddenContext(kWidth, kHeight, &error);
    if (!context) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::App app;
    game::GameManager::Instance().CurrentLevel = 1;
    engine::RenderSystem* started = bench::startRenderedScene(app, "GamePlay", error);
    if (!started) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::RenderSystem& system = *started;
    engine::RenderQuality::setOverride(engine::RenderQuality::forTier(engine::RenderTier::High));
    system.setTarget(kWidth, kHeight, 0);
    engine::Screen::width = kWidth;
    engine::Screen::height = kHeight;
    app.frame(1.0 / 60.0);
    const std::string tapped = bench::tapStartControl(app);
    if (!tapped.empty()) {
        state.SkipWithError(tapped.c_str());
        return;
    }
    for (int i = 0; i < 90; ++i) app.frame(1.0 / 60.0);  // past the start's fade
    app.scene().visitActive([](engine::SceneObject& obj) {
        if (auto* camera = obj.getComponent<engine::Camera>()) camera->setEnabled(false);
        return true;
    });
    if (!hud) engine::setUiDrawSource({});
    engine::Renderer& r = *system.renderer();
    for (int i = 0; i < 10; ++i) system.draw(kWidth, kHeight, 0);  // the driver's first-use work
    r.finish();

    const double cpu0 = bench::processCpuMs();
    int draws = 0;
    for (auto _ : state) {
        system.draw(kWidth, kHeight, 0);
        r.finish();
        ++draws;
    }
    state.counters["cpuMs"] = (bench::processCpuMs() - cpu0) / (draws > 0 ? draws : 1);
    state.counters["draws"] = r.stats().drawCalls;
    state.counters["tris"] = double(r.stats().triangles);
    system.stop();
    engine::RenderQuality::setOverride(std::nullopt);
    engine::Screen::width = 1280;
    engine::Screen::height = 720;
    engine::Device::reset();
}

}  // namespace

BENCHMARK(BM_HudRender)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(400);
