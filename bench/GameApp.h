#pragma once
// The systems a game run has, for benchmarks: no window (a render benchmark adds its render system
// after these) and the silent sound output.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/App.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Scene.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/GlContext.h"
#include "engine/render/RenderSystem.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UiSystem.h"

namespace bench {

inline void addGameSystems(engine::App& app) {
    app.addSystem<engine::InputSystem>();
    app.addSystem<engine::PhysicsSystem>();
    app.addSystem<engine::TweenSystem>();
    app.addSystem<engine::UiSystem>();
    app.addSystem<engine::AudioSystem>(engine::AudioSystem::Output::Silent);
}

// A scene with nothing in it, to load between two loads of the scene a benchmark times.
inline constexpr const char* kEmptyScene = "BenchEmpty";

// The systems, the content's scenes and the empty one; false when a content file does not load.
inline bool addGameSystemsAndContent(engine::App& app) {
    addGameSystems(app);
    app.registerScene(kEmptyScene, [](engine::Scene&) { return true; });
    std::vector<engine::ContentError> errors;
    return engine::registerContentScenes(app, errors);
}

// A hidden GL context of the given size with no vsync, for render benchmarks; null (and `error`
// says why) when there is none.
inline std::unique_ptr<engine::GlContext> hiddenContext(int width, int height, std::string* error) {
    engine::GlContextOptions o;
    o.width = width;
    o.height = height;
    o.visible = false;
    o.vsync = false;
    o.resizable = false;
    return engine::GlContext::create(o, error);
}

// The game's systems, the content's scenes, `scene` loaded and a render system started on the
// current GL context: the render system, or null (and `error` says why).
inline engine::RenderSystem* startRenderedScene(engine::App& app, const char* scene, std::string& error) {
    addGameSystems(app);
    auto& system = app.addSystem<engine::RenderSystem>(app);
    std::vector<engine::ContentError> errors;
    if (!engine::registerContentScenes(app, errors) || !app.loadSceneNow(scene)) {
        error = std::string(scene) + " does not load";
        return nullptr;
    }
    if (!system.start(&error)) return nullptr;
    return &system;
}

// The player's own start of a level: a tap on GamePlay's start control. Empty, or what went wrong.
inline std::string tapStartControl(engine::App& app) {
    engine::SceneObject* start = app.find("/Canvas/gameInControl");
    return start ? app.system<engine::UiSystem>()->tap(*start) : "no start control";
}

}  // namespace bench
