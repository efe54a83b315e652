#pragma once
namespace game {

// Registers the level objects (checkpoints, stunt ramps, the HUD arrow and coin label, the fall
// detector, the car props) and the bike's stunt spins with the engine's reflection.
void registerLevelObjectTypes();

}  // namespace game
