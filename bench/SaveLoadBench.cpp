// The save file: SaveProgress with its durable replace (goal: median at most 1 ms) and
// LoadProgress of a save with 20 bikes (goal: at most 0.5 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/state/SaveData.h"
#include "game/state/ZLT_SaveLoad.h"
#include "tests/support/TempDataDir.h"

using game::SaveData;
using game::ZLT_SaveLoad;

namespace {

void fillProgress(SaveData& d, int bikes) {
    d.Level = 12;
    d.Coins = 48250;
    d.volume = 0.65f;
    d.buttonPress = 0.8f;
    for (int i = 0; i < bikes; ++i) d.players.push_back({"Bike " + std::to_string(i + 1), i >= bikes / 2});
}

// The per-call median, next to the mean that the benchmark library reports.
template <class F> void timeEach(benchmark::State& state, F&& body) {
    std::vector<double> us;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        body();
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(us.begin(), us.end());
    if (us.empty()) return;
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void BM_SaveProgress(benchmark::State& state) {
    engine::log::setConsole(false);
    testsupport::TempDataDir dir;
    SaveData::Instance = std::make_unique<SaveData>();
    fillProgress(*SaveData::Instance, static_cast<int>(state.range(0)));
    int coins = 0;
    timeEach(state, [&] {
        SaveData::Instance->Coins = ++coins;  // a real change each time, as in play
        if (!ZLT_SaveLoad::SaveProgress()) state.SkipWithError("save failed");
    });
    SaveData::Instance.reset();
}
BENCHMARK(BM_SaveProgress)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_LoadProgress(benchmark::State& state) {
    engine::log::setConsole(false);
    testsupport::TempDataDir dir;
    SaveData::Instance = std::make_unique<SaveData>();
    fillProgress(*SaveData::Instance, static_cast<int>(state.range(0)));
    ZLT_SaveLoad::SaveProgress();
    bool intact = true;
    timeEach(state, [&] {
        SaveData::Instance = std::make_unique<SaveData>();
        ZLT_SaveLoad::LoadProgress();
        intact = intact && SaveData::Instance->Coins == 48250;
    });
    if (!intact) state.SkipWithError("the save was reset while loading");
    SaveData::Instance.reset();
}
BENCHMARK(BM_LoadProgress)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace
