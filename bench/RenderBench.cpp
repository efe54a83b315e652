// Rendering cost of a level-sized scene offscreen at 1280 x 720 on this machine's GL (Mesa
// llvmpipe without a GPU). Needs SDL_VIDEODRIVER=offscreen when there is no display.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/core/App.h"
#include "engine/render/GlContext.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screenshot.h"
#include "tests/support/SandboxScene.h"

using namespace engine;

namespace {

void renderScene(benchmark::State& state, void (*build)(Scene&, int), bool shadows) {
    GlContextOptions o;
    o.visible = false;
    o.vsync = false;
    o.resizable = false;
    std::string error;
    auto context = GlContext::create(o, &error);
    if (!context) {
        state.SkipWithError(error.c_str());
        return;
    }
    App app;
    const int objects = int(state.range(0));
    app.registerScene("Bench", [&](Scene& s) {
        build(s, objects);
        return true;
    });
    app.loadSceneNow("Bench");
    auto& system = app.addSystem<RenderSystem>(app);
    if (!system.start(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Renderer& r = *system.renderer();
    r.shadowsEnabled = shadows;
    RenderQuality::setOverride(RenderQuality::forTier(RenderTier::High));
    if (const char* shot = std::getenv("MOTOSTUNT_BENCH_SHOT")) takeScreenshot(app, shot, 1280, 720);
    double cpuMs = 0, queueMs = 0;
    for (auto _ : state) {
        system.draw(1280, 720, 0);
        r.finish();  // count the software rasteriser's work in the frame, as a swap would
        cpuMs += r.stats().cpuMs;
        queueMs += r.stats().queueMs;
    }
    // submitMs: renderFrame's wall time, GL driver included (llvmpipe rasterises part of the
    // frame inside GL calls). ownCpuMs: the renderer's own work in it (gather, batch, sort).
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawCalls"] = r.stats().drawCalls;
    state.counters["objects"] = r.stats().instances;
    state.counters["submitMs"] = cpuMs / double(state.iterations());
    state.counters["ownCpuMs"] = queueMs / double(state.iterations());
    system.stop();
    RenderQuality::setOverride(std::nullopt);
}

void sandbox(Scene& s, int) { buildRenderSandbox(s); }

void BM_RenderCrowdShadows(benchmark::State& s) { renderScene(s, buildRenderCrowd, true); }
void BM_RenderCrowdNoShadows(benchmark::State& s) { renderScene(s, buildRenderCrowd, false); }
void BM_RenderSandbox(benchmark::State& s) { renderScene(s, sandbox, true); }

}  // namespace

BENCHMARK(BM_RenderSandbox)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderCrowdShadows)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderCrowdNoShadows)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
