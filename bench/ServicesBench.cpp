// Outside services on the frame: recording an analytics event from the game thread, flushing
// 10,000 events into SQLite (and whether recording waits meanwhile), and what the ad mediator,
// its switches and a showing banner add to a frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/core/App.h"
#include "engine/core/DataFolder.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Reflect.h"
#include "engine/ui/UiSystem.h"
#include "game/Game.h"
#include "platform/MainThreadQueue.h"
#include "platform/Services.h"
#include "platform/analytics/AnalyticsService.h"

using namespace engine;

namespace {

namespace fs = std::filesystem;

struct TempFolder {
    fs::path dir = fs::temp_directory_path() / ("motostunt-bench-services-" + std::to_string(::getpid()));
    TempFolder() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        setDataDir(dir);
    }
    ~TempFolder() {
        setDataDir({});
        fs::remove_all(dir);
    }
    std::string db() const { return (dir / "Analytics.db").string(); }
};

// Target: <= 2 us per event on the game thread, with the writer storing batches behind it.
void BM_AnalyticsRecordEvent(benchmark::State& state) {
    log::setConsole(false);
    TempFolder folder;
    platform::MainThreadQueue queue;
    platform::AnalyticsService service(queue, folder.db());
    service.checkAndFixDependenciesAsync([](platform::DependencyStatus) {});
    service.flush();
    for (auto _ : state) service.logEvent("gameplay_12_completed", "gameplay_12_completed", "completed");
    service.flush();
}
BENCHMARK(BM_AnalyticsRecordEvent)->Iterations(200000);

// Target: 10,000 events stored in <= 50 ms, and no frame blocked: a game thread recording during
// the flush never waits for it ("blocked_records": records that took over 1 ms; the slowest one
// is shown too, and on a loaded machine includes the scheduler's own delays).
void BM_AnalyticsFlush10k(benchmark::State& state) {
    log::setConsole(false);
    TempFolder folder;
    platform::MainThreadQueue queue;
    platform::AnalyticsService service(queue, folder.db());
    service.checkAndFixDependenciesAsync([](platform::DependencyStatus) {});
    service.flush();
    double slowestRecordUs = 0;
    int blocked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 10000; ++i) service.logEvent("levelselection_started", "levelselection_started", "started");
        state.ResumeTiming();
        std::thread game([&] {
            // A game thread recording while the writer flushes.
            for (int i = 0; i < 2000; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                service.logEvent("mainmenu_started", "mainmenu_started", "started");
                const double us =
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
                slowestRecordUs = std::max(slowestRecordUs, us);
                blocked += us > 1000;
            }
        });
        service.flush();
        game.join();
    }
    state.counters["slowest_record_us"] = slowestRecordUs;
    state.counters["blocked_records"] = blocked;
}
BENCHMARK(BM_AnalyticsFlush10k)->Unit(benchmark::kMillisecond)->Iterations(5);

// A frame of an app with the UI and services systems, bare or with the services object (mediator,
// switches, overlay) and a banner on screen. Target: <= 20 us more per frame.
void frameWithAds(benchmark::State& state, bool withAds) {
    log::setConsole(false);
    TempFolder folder;
    game::registerAllTypes();
    platform::ServiceSettings settings;
    settings.analyticsInMemory = true;
    settings.ads.primaryBanner = {1, 0.05f, 3, "No fill"};
    App app;
    app.addSystem<platform::ServicesSystem>(settings);
    app.addSystem<UiSystem>();
    if (withAds) {
        PrefabRef services = PrefabRef::load("prefabs/services/AdServices.json");
        if (!services || !services.instantiate()) {
            state.SkipWithError("the services template did not load");
            return;
        }
    }
    app.runFrames(120, 1.0 / 60);  // ids, initialisation, requests, the banner loaded
    if (withAds && !app.system<platform::ServicesSystem>()->services().adScreen().banner().visible) {
        state.SkipWithError("no banner on screen");
        return;
    }
    for (auto _ : state) app.frame(1.0 / 60);
}
void BM_FrameWithoutAds(benchmark::State& state) { frameWithAds(state, false); }
void BM_FrameWithAdsAndBanner(benchmark::State& state) { frameWithAds(state, true); }
BENCHMARK(BM_FrameWithoutAds);
BENCHMARK(BM_FrameWithAdsAndBanner);

}  // namespace
