#include "app/Startup.h"

#include "engine/core/App.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Device.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/SandboxScene.h"
#include "engine/tween/TweenSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/scenario/ScenarioRunner.h"
#include "game/Game.h"

namespace app {

void registerEverything() {
    engine::registerCoreComponents();
    engine::registerDeviceGlobals();
    engine::registerRenderComponents();
    game::registerGameTypes();
    engine::installDefaultScenarioDrivers();
}

bool setupApp(engine::App& app) {
    app.addSystem<engine::InputSystem>();
    app.addSystem<engine::PhysicsSystem>();
    app.addSystem<engine::TweenSystem>();
    std::vector<engine::ContentError> errors;
    const bool ok = engine::registerContentScenes(app, errors);
    // The renderer's test scene, built in code, after the content scenes (`--scene Sandbox`).
    app.registerScene("Sandbox", [](engine::Scene& s) {
        engine::buildRenderSandbox(s);
        return true;
    });
    for (auto& e : errors) engine::log::error("{}", e.text());
    return ok;
}

}  // namespace app
