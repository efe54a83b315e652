#include "app/Startup.h"

#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/App.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Device.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/RenderComponents.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/scenario/ScenarioRunner.h"
#include "game/Game.h"

namespace app {

void registerEverything() {
    engine::registerCoreComponents();
    engine::registerDeviceGlobals();
    engine::registerPhysicsComponents();
    engine::registerRenderComponents();
    engine::registerUiComponents();
    engine::registerAudioComponents();
    game::registerGameTypes();
    engine::installDefaultScenarioDrivers();
}

bool setupApp(engine::App& app) {
    app.addSystem<engine::InputSystem>();
    app.addSystem<engine::PhysicsSystem>();
    app.addSystem<engine::TweenSystem>();
    app.addSystem<engine::UiSystem>();
    app.addSystem<engine::AudioSystem>();
    std::vector<engine::ContentError> errors;
    const bool ok = engine::registerContentScenes(app, errors);
    for (auto& e : errors) engine::log::error("{}", e.text());
    return ok;
}

}  // namespace app
