#include <gtest/gtest.h>
#include <malloc.h>

#include "app/Startup.h"
#include "engine/core/App.h"
#include "engine/core/Paths.h"
#include "game/state/GameManager.h"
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
    auto reload = [&](int n) {
        for (int i = 0; i < n; ++i) {
            app.loadScene("GamePlay");
            for (int f = 0; f < 4; ++f) app.frame(0.25);
        }
    };
    reload(120);  // caches, pools, the event log and the reminders reach their working size
    const size_t warm = heapInUse();
    reload(150);
    const long grown = static_cast<long>(heapInUse()) - static_cast<long>(warm);
    // Lists that trim by halves wobble by a few kilobytes; the 600 B a visit that once accumulated
    // (every analytics event and every reminder ever scheduled) would be 90 kB here.
    EXPECT_LT(grown, 30000) << grown / 150 << " bytes per reload";
}

}  // namespace
