#pragma once
// Entry points of the game layer that app/ calls at start-up.
namespace game {

// Registers every game component type and global record with the engine's reflection.
void registerGameTypes();

}  // namespace game
