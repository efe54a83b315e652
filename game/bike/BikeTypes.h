#pragma once
namespace game {

// Registers the bike's components (input hub and writers, controller, chase camera).
void registerBikeTypes();

}  // namespace game
