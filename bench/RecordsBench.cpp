// Ride records: keeping one pose per fixed step, and a finished 3-minute run encoded and written
// (the write happens on the store's worker; flush waits for it so the figure is the whole job).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "game/records/RideTrajectory.h"
#include "platform/records/RecordsStore.h"

namespace {

using engine::Quat;
using engine::Vec3;

void BM_RecordPose(benchmark::State& state) {
    game::RideTrajectory t(6, 0.02f);
    // Poses made up front: the figure is the recorder's own work per step.
    struct Step {
        game::PartPose root, parts[6];
    };
    std::vector<Step> steps(64);
    for (size_t i = 0; i < steps.size(); ++i) {
        const float s = float(i) * 0.02f;
        steps[i].root = {Vec3(std::sin(s), 0.4f, s * 18), engine::math::angleAxis(s, Vec3(0, 1, 0))};
        for (auto& p : steps[i].parts) p.rotation = engine::math::angleAxis(s * 900.0f, Vec3(1, 0, 0));
    }
    size_t i = 0;
    for (auto _ : state) {
        const Step& s = steps[i++ & 63];
        t.record(s.root, s.parts);
        if (t.steps() >= 9000) t.clear();  // a 3-minute run's worth, then again
    }
}
BENCHMARK(BM_RecordPose);

void BM_SaveThreeMinuteRun(benchmark::State& state) {
    game::RideTrajectory t(6, 0.02f);
    game::PartPose parts[6];
    for (int i = 0; i < 9000; ++i) {
        const float s = float(i) * 0.02f;
        for (auto& p : parts) p.rotation = engine::math::angleAxis(s * 900.0f, Vec3(1, 0, 0));
        t.record({Vec3(30 * std::sin(s * 0.05f), 0.4f, s * 18), engine::math::angleAxis(s, Vec3(0, 1, 0))}, parts);
    }
    const auto dir = std::filesystem::temp_directory_path() / "motostunt-bench-records";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto store = platform::RecordsStore::open(dir / platform::RecordsStore::kFileName);
    size_t bytes = 0;
    for (auto _ : state) {
        platform::RunRecord run;
        run.level = 1;
        run.totalSeconds = 180;
        run.splits = {30, 60, 90, 120, 150};
        std::vector<uint8_t> blob = t.encode();
        bytes = blob.size();
        store->addRun(std::move(run), std::move(blob));
        store->flush();
    }
    state.counters["pathKB"] = double(bytes) / 1024.0;
    store.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveThreeMinuteRun)->Unit(benchmark::kMillisecond);

}  // namespace
