#pragma once
namespace game {

// The front-end scenes' component types: consent, splash, menu, garage, level selection, settings.
void registerFrontendTypes();

}  // namespace game
