// The input pass of one frame: edge detection over every key, axis smoothing, gamepad terms, and
// the per-frame polling the game's keyboard controls do.
#include <benchmark/benchmark.h>

#include "engine/core/Paths.h"
#include "engine/input/Bindings.h"
#include "engine/input/Input.h"

using namespace engine;

namespace {

void BM_InputFrame(benchmark::State& state) {
    Input::reset();
    Input::setBindings(Bindings::load(contentPath("input/bindings.json"), {}));
    Input::pressKey("Right");
    Input::gamepadAxis(0, "righttrigger", 0.8f);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        if (flip) Input::pressKey("F");
        else Input::releaseKey("F");
        Input::update(1.0f / 60);
        // What keyboardControls polls every frame.
        float v = Input::getAxis("Vertical") + Input::getAxis("Horizontal") + Input::acceleration().x;
        for (const char* k : {"2", "F", "V", "E", "Q", "R", "X", "RightShift"}) v += Input::getKey(k) ? 1.0f : 0.0f;
        v += Input::getKeyDown("Z") ? 1.0f : 0.0f;
        benchmark::DoNotOptimize(v);
    }
    Input::reset();
}
BENCHMARK(BM_InputFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
