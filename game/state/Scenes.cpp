/*
 * Translates between scenes and their names and asks the running App for a scene by name; lookup
 * and loading both go through ToString, so the names are spelled in one place.
 */
#include "game/state/Scenes.h"

#include "engine/core/App.h"
#include "engine/core/Log.h"

namespace game {

std::string_view ToString(Scenes scene) {
    switch (scene) {
        case Scenes::SplashScreen: return "SplashScreen";
        case Scenes::MainMenu: return "MainMenu";
        case Scenes::LevelSelection: return "LevelSelection";
        case Scenes::PlayerSelection: return "PlayerSelection";
        case Scenes::GamePlay: return "GamePlay";
    }
    // Reached only by a value cast from outside 0 .. 4.
    return {};
}

std::optional<Scenes> ScenesFromName(std::string_view name) {
    for (Scenes s : kAllScenes)
        if (ToString(s) == name) return s;
    return std::nullopt;
}

bool LoadScene(Scenes scene) {
    engine::App* app = engine::App::currentOrNull();
    if (!app) {
        engine::log::error("Scene {} could not be loaded: the game is not running", ToString(scene));
        return false;
    }
    return app->loadScene(ToString(scene));  // an unknown name is logged by the App
}

}  // namespace game
