// What a player's frame costs: the GamePlay scene with a shipped level, the bike riding a scripted
// line (throttle with steering waves), and each front-end scene as it opens, rendered offscreen on
// this machine's GL (Mesa llvmpipe without a GPU) at phone-like and desktop sizes, per quality tier.
//
// On every fourth frame each pass is finished before the next one starts, so each pass's figure
// includes the software rasteriser's work for it; "presentMs" is the flush of what is left (the
// part a swap would pay). "fps" comes from the frames between, drawn as the game draws them: each
// handed to the driver and presented (finished) by the next one right before it draws into its
// target, so a frame's update and shadow map overlap the rasterising of the one before. A plain
// frame counts from its start to the next one's when the frame before it was plain too.
// Needs SDL_VIDEODRIVER=offscreen when there is no display.
//
//   motostunt_bench --benchmark_filter=LevelRender      every level, both sizes, every tier
//   motostunt_bench --benchmark_filter=MenuRender       every front-end scene
//   MOTOSTUNT_BENCH_SHOT=level1.png ...                 writes the last frame of each run
//
// "cpuMs" is the CPU time of every thread per frame (the rasteriser's pool included): on a shared
// machine it moves far less with the load than the frame rate does. "peakMB" is the process's
// peak resident memory from before the window opened to the end of the run (give a filter that
// picks one case for a figure of that case alone), "privateMB" its own memory at the end (no
// library code pages); "allocs" the C++ heap allocations per frame (game logic, UI, renderer).
// "p95Ms" and "maxMs" are the plain frames' 95th percentile and slowest: hitches (a redrawn shadow
// map, a texture upload) show there and not in the frame rate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/GameApp.h"
#include "bench/AllocationCounter.h"
#include "bench/ProcessFigures.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/App.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Device.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/GlContext.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screenshot.h"
#include "engine/scenario/ScenarioRunner.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/Game.h"
#include "game/state/GameManager.h"

namespace {

using Clock = std::chrono::steady_clock;

void registerOnce() {
    static const bool done = [] {
        game::registerAllTypes();
        engine::installDefaultScenarioDrivers();
        return true;
    }();
    (void)done;
}

// One rendered scene: GamePlay with a level and the bike riding, or a front-end scene as it opens.
struct RenderCase {
    const char* scene = "GamePlay";
    int level = 1;
    int height = 720;  // (px) width = 16:9
    engine::RenderTier tier = engine::RenderTier::High;
    bool ride = true;  // tap the start control and ride the scripted line
};

void renderScene(benchmark::State& state, const RenderCase& c) {
    const int level = c.level;
    const int height = c.height;
    const int width = height * 16 / 9;
    const auto tier = c.tier;
    registerOnce();
    engine::Device::overrideMemoryMB(4096);
    engine::Time::timeScale = 1.0f;
    bench::resetPeakMemory();

    std::string error;
    auto context = bench::hiddenContext(width, height, &error);
    if (!context) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::App app;
    game::GameManager::Instance().CurrentLevel = level;
    engine::RenderSystem* started = bench::startRenderedScene(app, c.scene, error);
    if (!started) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::RenderSystem& system = *started;
    engine::Renderer& r = *system.renderer();
    // For comparing: light flat faces per pixel too, as before they were lit at their corners.
    if (std::getenv("MOTOSTUNT_BENCH_PER_PIXEL")) r.flatCornerLighting = false;
    // For comparing: draw what solid shapes hide as well.
    if (std::getenv("MOTOSTUNT_BENCH_ALL_DRAWN")) r.hideOccluded = false;
    // And without the flush that lets the rasteriser start on the flat meshes and the sky.
    if (std::getenv("MOTOSTUNT_BENCH_NO_FLUSH")) r.flushMidFrame = false;
    engine::RenderQuality::setOverride(engine::RenderQuality::forTier(tier));
    system.setTarget(width, height, 0);
    engine::Screen::width = width;
    engine::Screen::height = height;

    auto& drive = engine::scenarioDrivers();
    app.frame(1.0 / 60.0);
    if (c.ride) {
        // The player's own start: a tap on the start control.
        const std::string tapped = bench::tapStartControl(app);
        if (!tapped.empty()) {
            state.SkipWithError(tapped.c_str());
            return;
        }
        app.frame(1.0 / 60.0);
        drive.forceAxis("Vertical", 0.6f);
    }
    // The driver compiles shader variants on first use: that belongs to a level's start, not its frames.
    for (int i = 0; i < 20; ++i) {
        app.frame(1.0 / 60.0);
        r.finish();
    }

    // The peak so far holds the level's loading and the driver's shader compiles.
    const double loadPeakMB = bench::peakMemoryMB();
    engine::RenderStats sum;
    double presentMs = 0, plainMs = 0;
    std::vector<double> plainFrames;  // for the slowest frames: a hitch shows there, not in the mean
    plainFrames.reserve(size_t(state.max_iterations));
    int frames = 0, timed = 0, plain = 0, shadowRedraws = 0;
    double movingTexels = 0, stillTexels = 0;
    const double cpu0 = bench::processCpuMs();
    const double mainCpu0 = bench::threadCpuMs();
    const long allocs0 = bench::countedAllocations();
    bench::setCountingAllocations(true);
    const bool presentAtOnce = std::getenv("MOTOSTUNT_BENCH_PRESENT_AT_ONCE") != nullptr;
    Clock::time_point lastStart;
    bool lastPlain = false, beforeLastPlain = false;
    for (auto _ : state) {
        const auto f0 = Clock::now();
        // A plain frame's time runs to the next frame's start: as in the game, the frame before it
        // was presented inside it, right before it drew into the window.
        if (lastPlain && beforeLastPlain) {
            plainFrames.push_back(std::chrono::duration<double, std::milli>(f0 - lastStart).count());
            plainMs += plainFrames.back();
            ++plain;
        }
        const float t = float(frames) / 60.0f;
        if (c.ride) drive.forceAxis("Horizontal", 0.25f * std::sin(t * 0.9f));
        // One frame in four finishes each pass to time it (the frame before it presented first);
        // the others run as the game runs them, so the frame rate is not slowed by the timing.
        r.timePasses = frames % 4 == 0;
        if (r.timePasses && r.beforeTarget) std::exchange(r.beforeTarget, nullptr)();
        app.frame(1.0 / 60.0);  // the render pass draws inside the frame
        ++frames;
        shadowRedraws += r.stats().stillShadowsDrawn ? 1 : 0;
        movingTexels += double(r.stats().movingShadowTexels);
        stillTexels += double(r.stats().stillShadowTexels);
        beforeLastPlain = lastPlain;
        lastPlain = !r.timePasses;
        lastStart = f0;
        if (!r.timePasses) {
            // The window's loop: handed to the driver, presented by the next frame (or at once, for
            // comparing, with MOTOSTUNT_BENCH_PRESENT_AT_ONCE=1).
            if (presentAtOnce) {
                r.finish();
            } else {
                r.flush();
                r.beforeTarget = [&r] { r.finish(); };
            }
            continue;
        }
        const auto p0 = Clock::now();
        r.finish();
        const auto p1 = Clock::now();
        presentMs += std::chrono::duration<double, std::milli>(p1 - p0).count();
        const engine::RenderStats& s = r.stats();
        for (size_t i = 0; i < sum.passMs.size(); ++i) sum.passMs[i] += s.passMs[i];
        sum.drawCalls += s.drawCalls;
        sum.triangles += s.triangles;
        sum.stateChanges += s.stateChanges;
        sum.queueMs += s.queueMs;
        ++timed;
    }
    if (r.beforeTarget) std::exchange(r.beforeTarget, nullptr)();
    bench::setCountingAllocations(false);
    const double allocs = double(bench::countedAllocations() - allocs0);
    const double cpuMs = bench::processCpuMs() - cpu0;
    const double mainCpuMs = bench::threadCpuMs() - mainCpu0;
    drive.forceAxis("Vertical", std::nullopt);
    drive.forceAxis("Horizontal", std::nullopt);
    if (const char* shot = std::getenv("MOTOSTUNT_BENCH_SHOT")) {
        const std::string name = (c.ride ? std::to_string(level) : std::string(c.scene)) + "_" + std::to_string(height) + "_" +
                                 std::string(engine::RenderQuality::tierName(tier)) + "_" + shot;
        engine::takeScreenshot(app, name, width, height);
    }
    const double n = timed > 0 ? double(timed) : 1.0;
    state.counters["fps"] = plain > 0 && plainMs > 0 ? 1000.0 * plain / plainMs : 0.0;
    if (!plainFrames.empty()) {
        // The frame time 95 % of the plain frames stay under, and the slowest.
        std::sort(plainFrames.begin(), plainFrames.end());
        state.counters["p95Ms"] = plainFrames[std::min(plainFrames.size() - 1, plainFrames.size() * 95 / 100)];
        state.counters["maxMs"] = plainFrames.back();
    }
    state.counters["draws"] = double(sum.drawCalls) / n;
    state.counters["tris"] = double(sum.triangles) / n;
    state.counters["states"] = double(sum.stateChanges) / n;
    state.counters["ownCpuMs"] = sum.queueMs / n;
    for (size_t i = 0; i < sum.passMs.size(); ++i)
        state.counters[std::string(engine::kRenderPassNames[i]) + "Ms"] = sum.passMs[i] / n;
    state.counters["presentMs"] = presentMs / n;
    state.counters["cpuMs"] = cpuMs / (frames > 0 ? frames : 1);
    state.counters["mainCpuMs"] = mainCpuMs / (frames > 0 ? frames : 1);
    state.counters["allocs"] = allocs / (frames > 0 ? frames : 1);  // heap allocations per frame, game and engine
    // Share of frames that drew the still casters' shadow map again instead of keeping it.
    state.counters["stillShadowRedraws"] = double(shadowRedraws) / (frames > 0 ? frames : 1);
    // Texels of the shadow map redrawn for the moving casters each frame (the rest is kept).
    state.counters["movingShadowTexels"] = movingTexels / (frames > 0 ? frames : 1);
    // Texels of the still casters' map drawn again a frame: strips the sun's box moved onto, casters that changed.
    state.counters["stillShadowTexels"] = stillTexels / (frames > 0 ? frames : 1);
    state.counters["peakMB"] = bench::peakMemoryMB();
    state.counters["privateMB"] = bench::privateMemoryMB();
    state.counters["residentMB"] = bench::residentMemoryMB();
    state.counters["loadPeakMB"] = loadPeakMB;
    system.stop();
    engine::RenderQuality::setOverride(std::nullopt);
    engine::Screen::width = 1280;
    engine::Screen::height = 720;
    engine::Device::reset();
}

// Arguments: level, height in pixels, quality tier.
void BM_LevelRender(benchmark::State& state) {
    renderScene(state, {"GamePlay", int(state.range(0)), int(state.range(1)),
                        static_cast<engine::RenderTier>(state.range(2)), true});
}

// A front-end scene as it opens (its animations and the garage's turning bike run on). Arguments:
// height in pixels, quality tier.
void BM_MenuRender(benchmark::State& state, const char* scene) {
    renderScene(state, {scene, 1, int(state.range(0)), static_cast<engine::RenderTier>(state.range(1)), false});
}

void menuArgs(benchmark::internal::Benchmark* b) {
    for (int h : {720, 1080})
        for (int tier = 0; tier < 3; ++tier) b->Args({h, tier});
}

void levelArgs(benchmark::internal::Benchmark* b) {
    for (int level = 1; level <= 6; ++level)
        for (int h : {720, 1080})
            for (int tier = 0; tier < 3; ++tier) b->Args({level, h, tier});
}

// (frames) 120 by default; MOTOSTUNT_BENCH_FRAMES rides longer, for hitches that come every so
// many metres (the shadow box's steps).
int framesPerCase() {
    const char* frames = std::getenv("MOTOSTUNT_BENCH_FRAMES");
    const int n = frames ? std::atoi(frames) : 0;
    return n > 0 ? n : 120;
}

}  // namespace

// A set number of frames, so each case runs once: a second run in the same process would start
// with what the first left behind (the driver keeps some of a closed context), and its peak memory
// would say more about the benchmark than about the level.
BENCHMARK(BM_LevelRender)->Apply(levelArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(framesPerCase());
BENCHMARK_CAPTURE(BM_MenuRender, Consent, "Consent")->Apply(menuArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(framesPerCase());
BENCHMARK_CAPTURE(BM_MenuRender, MainMenu, "MainMenu")->Apply(menuArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(framesPerCase());
BENCHMARK_CAPTURE(BM_MenuRender, PlayerSelection, "PlayerSelection")->Apply(menuArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(framesPerCase());
BENCHMARK_CAPTURE(BM_MenuRender, LevelSelection, "LevelSelection")->Apply(menuArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(framesPerCase());
