// Content loading: a scene of 2,000 objects and 4,000 components from JSON text.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "engine/core/ContentLoader.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "tests/support/Probe.h"

using namespace engine;
using nlohmann::json;

namespace {

// 100 roots of 19 children each (2,000 objects), two probes per object with a few fields set,
// and one reference per root, like an authored level.
std::string bigScene() {
    json objects = json::array();
    for (int r = 0; r < 100; ++r) {
        json children = json::array();
        for (int c = 0; c < 19; ++c)
            children.push_back(
                {{"name", "Piece" + std::to_string(c)},
                 {"position", {c, 0, r}},
                 {"components",
                  json::array({{{"type", "Probe"}, {"fields", {{"count", c}, {"label", "piece"}}}},
                               {{"type", "Probe"}, {"fields", {{"speed", 1.5}, {"mode", "Running"}}}}})}});
        objects.push_back(
            {{"name", "Group" + std::to_string(r)},
             {"rotation", {0, 90, 0}},
             {"components",
              json::array({{{"type", "Probe"}, {"fields", {{"target", "/Group" + std::to_string(r) + "/Piece3"}}}},
                           {{"type", "Probe"}, {"fields", {{"offset", {0, 1, 0}}}}}})},
             {"children", children}});
    }
    return json{{"objects", objects}}.dump();
}

void BM_LoadSceneFromJson(benchmark::State& state) {
    registerCoreComponents();
    registerComponent<Probe>();
    const std::string text = bigScene();
    size_t objects = 0;
    for (auto _ : state) {
        Scene scene("big", 0);
        std::vector<ContentError> errors;
        const json doc = json::parse(text);
        if (!buildSceneJson(doc, "scenes/big.json", scene, errors)) state.SkipWithError("content errors");
        objects = scene.objectCount();
        state.PauseTiming();
        scene.destroyAll();
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_LoadSceneFromJson)->Unit(benchmark::kMillisecond);

// The JSON parse alone, to tell the library's share from the loader's.
void BM_ParseSceneJson(benchmark::State& state) {
    const std::string text = bigScene();
    for (auto _ : state) benchmark::DoNotOptimize(json::parse(text));
}
BENCHMARK(BM_ParseSceneJson)->Unit(benchmark::kMillisecond);

}  // namespace
