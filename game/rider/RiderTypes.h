#pragma once
// Registers the rider components with the content loader.
namespace game {
void registerRiderTypes();
}  // namespace game
