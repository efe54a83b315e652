#include "app/Startup.h"

#include "engine/core/App.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/scenario/ScenarioRunner.h"
#include "game/Game.h"

namespace app {

void registerEverything() {
    engine::registerCoreComponents();
    game::registerGameTypes();
    engine::installDefaultScenarioDrivers();
}

bool setupApp(engine::App& app) {
    std::vector<engine::ContentError> errors;
    const bool ok = engine::registerContentScenes(app, errors);
    for (auto& e : errors) engine::log::error("{}", e.text());
    return ok;
}

}  // namespace app
