#include "app/Startup.h"

#include "app/ServiceOptions.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/App.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/scenario/ScenarioRunner.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/Game.h"
#include "platform/Services.h"

namespace app {

void registerEverything() {
    game::registerAllTypes();
    engine::installDefaultScenarioDrivers();
    installScenarioServiceOptions();
}

bool setupApp(engine::App& app, bool silentAudio) {
    // First: service callbacks and ad timers run before anything samples input, so an ad that
    // appears this frame already blocks this frame's game input.
    app.addSystem<platform::ServicesSystem>();
    app.addSystem<engine::InputSystem>();
    app.addSystem<engine::PhysicsSystem>();
    app.addSystem<engine::TweenSystem>();
    app.addSystem<engine::UiSystem>();
    app.addSystem<engine::AudioSystem>(silentAudio ? engine::AudioSystem::Output::Silent
                                                   : engine::AudioSystem::Output::Auto);
    // Pointers from the devices (mouse, touch, scenario steps) reach the UI of whichever app is
    // running through the input pass.
    engine::Input::setPointerListener([](const engine::PointerEvent& e) {
        engine::App* current = engine::App::currentOrNull();
        engine::UiSystem* ui = current ? current->system<engine::UiSystem>() : nullptr;
        if (!ui) return;
        switch (e.phase) {
            case engine::PointerPhase::Down: ui->pointerDown(e.id, e.position); break;
            case engine::PointerPhase::Move: ui->pointerMove(e.id, e.position); break;
            case engine::PointerPhase::Up: ui->pointerUp(e.id, e.position); break;
        }
    });
    std::vector<engine::ContentError> errors;
    const bool ok = engine::registerContentScenes(app, errors);
    for (auto& e : errors) engine::log::error("{}", e.text());
    return ok;
}

}  // namespace app
