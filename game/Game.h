#pragma once
// Entry points of the game layer that app/ (and the content tests) call at start-up.
namespace game {

// Registers the game's component types and global records with the engine's reflection.
void registerGameTypes();
// Every type the shipped content may use: the engine modules' and the game's. One list, shared by
// the executable and the test that loads every content file.
void registerAllTypes();

}  // namespace game
