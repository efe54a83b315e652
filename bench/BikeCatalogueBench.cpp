// The garage's figures: how each catalogue bike rides (top speed, 0-100 km/h, yaw rate at
// 50 km/h), printed as counters. The stats authored in the garage scene come from these runs.
#include <benchmark/benchmark.h>

#include "engine/core/Device.h"
#include "tests/game/frontend/BikeFigures.h"

namespace {

// The figures are the result here, more than the time: f lives outside the loop so that the last
// measurement can be read into the counters afterwards.
void BM_BikeFigures(benchmark::State& state, const char* file) {
    engine::Device::overrideMemoryMB(4096);
    game::test::BikeFigures f;
    for (auto _ : state) {
        f = {};
        std::string error;
        // A failed measurement leaves by break, not return, so Device::reset() below still runs
        // after the memory override.
        if (!game::test::measureBike(file, f, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.counters["top_kmh"] = f.topSpeed;
    state.counters["zero_to_100_s"] = f.zeroToHundred;
    state.counters["yaw_deg_s"] = f.yawRate;
    // These three stats are worked out by f itself, from the same run as the raw figures above.
    state.counters["Speed"] = f.speedStat();
    state.counters["Handling"] = f.handlingStat();
    state.counters["Acceleration"] = f.accelerationStat();
    engine::Device::reset();
}
// With the iteration count fixed at 1, measureBike runs once per bike instead of repeating until
// the timing is steady.
BENCHMARK_CAPTURE(BM_BikeFigures, SportBike_Red, "prefabs/bikes/SportBike_Red.json")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BikeFigures, SportBike_Blue, "prefabs/bikes/SportBike_Blue.json")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BikeFigures, TrailBike_Green, "prefabs/bikes/TrailBike_Green.json")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BikeFigures, CruiserBike_Black, "prefabs/bikes/CruiserBike_Black.json")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BikeFigures, RacerBike_Yellow, "prefabs/bikes/RacerBike_Yellow.json")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
