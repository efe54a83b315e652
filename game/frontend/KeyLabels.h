#pragma once
// How keys and gamepad buttons are named to the player: short enough for a 100-unit slot.
#include <string>
#include <string_view>

namespace engine {
struct Bindings;
}

namespace game {

std::string KeyLabel(int key);                     // a key index of engine/input/KeyNames.h ("RightShift" -> "R-Shift")
std::string ButtonLabel(std::string_view button);  // a game-controller button name ("leftshoulder" -> "LB")

// Fills "{F}" with the first keyboard key that holds F, and "{Vertical+}" / "{Horizontal-}" with
// the first key of that axis direction, under `bindings`; "-" where nothing is bound. Other text,
// and braces around anything else, stay as written.
std::string FillKeyNames(std::string_view format, const engine::Bindings& bindings);

}  // namespace game
