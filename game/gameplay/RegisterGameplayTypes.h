#pragma once
namespace game {

// Registers the gameplay controller with the engine's reflection.
void registerGameplayTypes();

}  // namespace game
