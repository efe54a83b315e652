// Advancing rotation tweens: the stunt spins plus a level full of spinning props.
#include <benchmark/benchmark.h>

#include "engine/core/App.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"

using namespace engine;

namespace {

// 500 endless tweens on 500 objects, one frame of 1/60 s each.
void BM_TweenFrame(benchmark::State& state) {
    App app;
    app.addSystem<TweenSystem>();
    for (int i = 0; i < 500; ++i) {
        SceneObject& o = app.scene().createObject("prop");
        tween::rotateBy(o.transform(), {0, 170, 45}, 1.0f + static_cast<float>(i % 7)).setLoops(-1);
    }
    for (auto _ : state) tween::update(tween::UpdateMode::Normal, 1.0f / 60);
    state.counters["tweens"] = tween::activeCount();
}
BENCHMARK(BM_TweenFrame)->Unit(benchmark::kMicrosecond);

// Creating and completing a stunt-like tween.
void BM_TweenCreateAndComplete(benchmark::State& state) {
    App app;
    app.addSystem<TweenSystem>();
    SceneObject& bike = app.scene().createObject("rigid_bike");
    int done = 0;
    for (auto _ : state) {
        tween::rotateBy(bike.transform(), {0, 0, 180}, 0.0f).onComplete([&] { ++done; });
        tween::update(tween::UpdateMode::Normal, 1.0f / 60);
    }
    benchmark::DoNotOptimize(done);
}
BENCHMARK(BM_TweenCreateAndComplete);

}  // namespace
