/*
 * Finds a stored run by level and bike, decodes its path, and then writes it to a file or plays it
 * in a window or a headless loop. An import takes a separate route that reads a file and adds it
 * to the records store. Import and playback both load the gameplay scene through openLevel(), the
 * first for its limits and the second for its bike; an export needs no app at all.
 */
#include "app/ReplayCommand.h"

#include <fstream>
#include <iostream>

#include "app/Startup.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/render/Window.h"
#include "engine/scenario/ScenarioRunner.h"
#include "game/SceneNames.h"
#include "game/gameplay/ZLT_GameController.h"
#include "game/records/ReplayFile.h"
#include "game/records/RideRecorder.h"
#include "game/records/RideReplay.h"
#include "game/state/GameManager.h"

namespace app {
namespace {

// The gameplay scene set up for a level and bike, and its controller (null when it does not load).
game::ZLT_GameController* openLevel(engine::App& app, int level, int bike) {
    // Level and bike go into the manager before the scene loads, so that anything reading them
    // during loading or the first frame sees this choice.
    auto& gm = game::GameManager::Instance();
    gm.CurrentLevel = level;
    gm.CurrentPlayer = bike;
    if (!app::setupApp(app) || !app.loadSceneNow("GamePlay")) return nullptr;
    // This frame comes on top of the ones runReplay() counts, and the controller is read only
    // after it. The returned pointer hands over no ownership; callers keep the app alive while
    // they use it.
    app.frame(1.0 / 60.0);
    return game::ZLT_GameController::_gameController.get();
}

int importReplay(const std::string& file) {
    engine::App app;
    // Level 1 and bike 0 are only a way to get a controller, whose playable levels and number of
    // bikes are the limits the file is read against.
    game::ZLT_GameController* gc = openLevel(app, 1, 0);
    if (!gc) return 1;
    std::string why;
    const auto replay = game::readReplayFile(file, gc->PlayableLevels, int(gc->allPlayers.size()), why);
    if (!replay) {
        std::cerr << "motostunt: " << file << " refused: " << why << "\n";
        return 1;
    }
    platform::RecordsStore* store = game::RideRecorder::store();
    if (!store || !store->addImport(replay->run, replay->path)) {
        std::cerr << "motostunt: the replay could not be kept in the records database\n";
        return 1;
    }
    std::cout << "imported level " << replay->run.level << ", bike " << replay->run.bike << ", "
              << game::RideRecorder::FormatTime(replay->run.totalSeconds) << ": the ghost of level "
              << replay->run.level << " with that bike from now on\n";
    return 0;
}

}  // namespace

int runReplay(const ReplayOptions& o) {
    if (!o.importFile.empty()) return importReplay(o.importFile);
    if (!o.headless && !engine::displayReady() && o.exportFile.empty()) {
        std::cerr << engine::kNoDisplayHint << "\n";
        return 1;
    }
    platform::RecordsStore* store = game::RideRecorder::store();
    // With no bike asked for, the first row of bests() for this level decides.
    int bike = o.bike;
    if (bike < 0 && store)
        for (const platform::RunRecord& r : store->bests())
            if (r.level == o.level) {
                bike = r.bike;
                break;
            }
    // Uses the store without a check, so it may be called only when the store exists; the
    // condition on the call below sees to that.
    auto pick = [&](int b) {
        return o.imported ? store->imported(o.level, b) : o.last ? store->last(o.level, b) : store->best(o.level, b);
    };
    // Still negative here means bests() had no row for the level. Bikes 0 to 63 are tried in
    // order, and the lowest number with an import wins.
    if (bike < 0 && store && o.imported)
        for (int b = 0; b < 64 && bike < 0; ++b)
            if (store->imported(o.level, b)) bike = b;
    const auto run = store && bike >= 0 ? pick(bike) : std::nullopt;
    if (!run || run->path.empty()) {
        std::cerr << "motostunt: no "
                  << (o.imported ? "imported"
                      : o.last   ? "last"
                                 : "best")
                  << " run of level " << o.level
                  << (o.bike >= 0 ? " with bike " + std::to_string(o.bike) : std::string()) << " to replay\n";
        return 1;
    }
    std::string why;
    // Decoding comes before the export too, so a path that cannot be read is never written out.
    // The export itself takes the stored form, not the decoded one.
    auto path = game::RideTrajectory::decode(run->path, why);
    if (!path) {
        std::cerr << "motostunt: the recorded path cannot be read: " << why << "\n";
        return 1;
    }
    if (!o.exportFile.empty()) {
        std::ofstream out(o.exportFile, std::ios::binary);
        out << game::writeReplay({run->run, run->path});
        // Flushing first brings buffered write errors to light; a file that could not be opened
        // fails here as well.
        if (!out.flush()) {
            std::cerr << "motostunt: cannot write " << o.exportFile << "\n";
            return 1;
        }
        std::cout << "wrote " << o.exportFile << "\n";
        return 0;
    }
    engine::App app;
    game::ZLT_GameController* gc = openLevel(app, o.level, bike);
    if (!gc) return 1;
    auto& replay = gc->object().addComponent<game::RideReplay>();
    replay.quitWhenDone = true;
    replay.play(std::move(*path));
    if (!replay.playing()) {
        std::cerr << "motostunt: this level's bike does not match the recording\n";
        return 1;
    }
    if (!o.headless) {
        engine::WindowOptions w;
        w.width = o.width;
        w.height = o.height;
        w.frames = std::max(o.frames, 0);
        w.screenshot = o.screenshot;
        return engine::runWindowed(app, w);
    }
    // A negative count leaves only the quit request to end the loop, which is why quitWhenDone is
    // set above; a count of 0 runs no frame.
    for (int i = 0; (o.frames < 0 || i < o.frames) && !app.quitRequested(); ++i) app.frame(1.0 / 60.0);
    if (!o.screenshot.empty()) {
        std::string error = "this build cannot take screenshots";
        auto& d = engine::scenarioDrivers();
        if (!d.screenshot || !d.screenshot(o.screenshot, error)) {
            std::cerr << "motostunt: --screenshot: " << error << "\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace app
