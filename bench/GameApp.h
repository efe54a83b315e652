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

}  // namespace bench
