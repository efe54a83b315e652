// What a scenario adds to a frame: the bare frame of an empty scene against frames driven by the
// runner (a "frames" step, and an "until" step that evaluates a REF check every frame).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/scenario/ScenarioRunner.h"

using namespace engine;

namespace {

constexpr int kFrames = 20000;

void BM_BareFrame(benchmark::State& state) {
    App app;
    for (auto _ : state) app.frame(1.0 / 60);
}
BENCHMARK(BM_BareFrame);

// Runs `steps` in a scenario and reports the time per frame of the frames beyond the set-up run.
void runScenario(benchmark::State& state, const nlohmann::json& steps) {
    const auto file =
        std::filesystem::temp_directory_path() / ("motostunt-bench-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << nlohmann::json{{"steps", steps}}.dump();
    log::setConsole(false);
    ScenarioRunOptions opts;
    int frames = 0;
    for (auto _ : state) {
        nlohmann::json report;
        if (runScenarioFile(file, opts, report) != ScenarioStatus::Passed) state.SkipWithError(report.dump().c_str());
        frames = report["frames"].get<int>();
    }
    state.counters["frames"] = frames;
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    log::setConsole(true);
    std::filesystem::remove(file);
}

void BM_ScenarioSetupOnly(benchmark::State& state) { runScenario(state, nlohmann::json::array()); }
BENCHMARK(BM_ScenarioSetupOnly)->Unit(benchmark::kMicrosecond);

void BM_ScenarioFramesStep(benchmark::State& state) { runScenario(state, {{{"frames", kFrames}}}); }
BENCHMARK(BM_ScenarioFramesStep)->Unit(benchmark::kMillisecond);

void BM_ScenarioUntilStep(benchmark::State& state) {
    runScenario(state, {{{"until", {{"expect", "Time.frameCount"}, {"ge", kFrames}}}, {"timeout", 1e6}}});
}
BENCHMARK(BM_ScenarioUntilStep)->Unit(benchmark::kMillisecond);

}  // namespace
