#pragma once
// The five scenes of the game's chain. A controller loads a scene by the text of the member, so
// the scenes are registered under exactly these names.
#include <optional>
#include <string_view>

#include "engine/core/Reflect.h"

namespace game {

enum class Scenes : int {
    SplashScreen = 0,
    MainMenu = 1,
    LevelSelection = 2,
    PlayerSelection = 3,
    GamePlay = 4,
};
ENGINE_ENUM(Scenes, SplashScreen, MainMenu, LevelSelection, PlayerSelection, GamePlay)

inline constexpr Scenes kAllScenes[] = {Scenes::SplashScreen, Scenes::MainMenu, Scenes::LevelSelection,
                                        Scenes::PlayerSelection, Scenes::GamePlay};

// The member's name, which is also the registered scene name ("GamePlay").
std::string_view ToString(Scenes scene);
std::optional<Scenes> ScenesFromName(std::string_view name);

// Requests the scene for the end of this frame (through the running App). False when no App runs
// or no scene of that name is registered; either is logged.
bool LoadScene(Scenes scene);

}  // namespace game
