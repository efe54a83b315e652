#include <algorithm>
#include <cstdint>

#include <gtest/gtest.h>
#include <malloc.h>

#include "app/Startup.h"
#include "engine/core/App.h"
#include "engine/core/Paths.h"
#include "game/state/GameManager.h"
#include "platform/Services.h"
#include "platform/analytics/AnalyticsService.h"
#include "tests/support/TempDataDir.h"

namespace {

size_t heapInUse() { return mallinfo2().uordblks; }

// Reloading the gameplay scene again and again (retry, next level, back and forth) must not leave
// anything behind: what the heap holds after many reloads is what it held after a few.
TEST(SceneReloadMemory, TheHeapIsFlatAcrossManyReloadsOfGamePlay) {
    testsupport::TempDataDir data;
    engine::setContentDir(std::filesystem::path(MOTOSTUNT_SOURCE_DIR) / "content");
    app::registerEverything();
    engine::App app;
    ASSERT_TRUE(app::setupApp(app, /*silentAudio=*/true));
    game::GameManager::Instance().CurrentLevel = 1;
    // A second a visit: the reminder each start schedules fires 20 s later, so after the warm-up
    // as many are done as are scheduled, and the service keeps only the latest done ones.
    // The analytics writer holds the events queued at the moment of a reading (more on a busy
    // machine, where it lags): each reading waits for it to write them. The lowest reading over
    // the last visits of each phase is what the scenes left behind.
    auto reload = [&](int n) {
        size_t lowest = SIZE_MAX;
        for (int i = 0; i < n; ++i) {
            app.loadScene("GamePlay");
            for (int f = 0; f < 4; ++f) app.frame(0.25);
            if (n - i > 10) continue;
            platform::services().analytics().flush();
            lowest = std::min(lowest, heapInUse());
        }
        return lowest;
    };
    const size_t warm = reload(120);  // caches, pools, the event log and the reminders reach their working size
    const long grown = static_cast<long>(reload(150)) - static_cast<long>(warm);
    // The 600 B a visit that once accumulated (every analytics event and every reminder ever
    // scheduled) would be 90 kB here. What is left is the analytics store's page cache filling to
    // its bound (a few kB): nothing is kept per visit.
    EXPECT_LT(grown, 60000) << grown / 150 << " bytes per reload";
}

}  // namespace
