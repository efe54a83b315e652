#pragma once
// The key names the virtual input package understands ("F", "2", "RightShift", "Escape", ...).
// Keys are kept by index so per-frame work never touches strings.
#include <string>
#include <string_view>

namespace engine::keys {

// Index of a key name, or -1 when the name is unknown. Names match either case ("f" is "F").
int index(std::string_view name);
const std::string& name(int index);
int count();

}  // namespace engine::keys
