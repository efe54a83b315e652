#pragma once
// What drives the virtual axes and keys: keys and gamepad axes per named axis, gamepad buttons to
// keys, and what tilts the emulated accelerometer. The defaults live in content/input/bindings.json;
// a bindings.json in the player's config folder overrides them entry by entry.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

// One term of a gamepad contribution: value of a controller axis times a scale.
struct GamepadAxisTerm {
    std::string axis;  // SDL game-controller axis name: leftx, lefty, rightx, righty, lefttrigger, righttrigger
    float scale = 1.0f;
};

struct AxisBinding {
    AxisBinding() = default;
    explicit AxisBinding(std::string axisName) : name(std::move(axisName)) {}

    std::string name;
    std::vector<int> positive;  // key indices (engine/input/KeyNames.h)
    std::vector<int> negative;
    float gravity = 3.0f;      // (units/s) back towards 0 while no key is held
    float sensitivity = 3.0f;  // (units/s) towards the held direction
    float dead = 0.001f;       // values closer to 0 than this read as 0
    bool snap = true;          // reversing jumps through 0 instead of gliding back first
    std::vector<GamepadAxisTerm> gamepad;
};

struct GamepadButtonBinding {
    std::string button;  // SDL game-controller button name: a, b, x, y, back, start, dpup, ...
    int key = -1;        // key index it presses
};

struct Bindings {
    std::vector<AxisBinding> axes;
    std::vector<GamepadButtonBinding> gamepadButtons;
    float gamepadDeadZone = 0.2f;  // stick values closer to 0 than this read as 0 (triggers too)
    // The emulated accelerometer's x and y (g) move like axes; z follows so the vector has length 1.
    AxisBinding tiltX{"tiltX"};
    AxisBinding tiltY{"tiltY"};

    const AxisBinding* axis(std::string_view name) const;

    // Applies the entries of a bindings document on top of this one. On an error nothing changes and
    // `error` says where ("axes.Horizontal.positive[1]: unknown key \"Rigth\"").
    bool apply(const nlohmann::json& doc, std::string& error);

    // The defaults from `defaultsFile`, then the player's file when it exists. A file that cannot
    // be read or parsed is skipped with a warning naming the file and the place.
    static Bindings load(const std::filesystem::path& defaultsFile, const std::filesystem::path& playerFile);
    // The shipped defaults plus the player's file in the config folder.
    static Bindings loadDefault();
};

// Where a player's own bindings.json lives (the config folder).
inline constexpr std::string_view kPlayerBindingsFile = "bindings.json";
std::filesystem::path playerBindingsPath();

bool isGamepadAxisName(std::string_view name);
int gamepadAxisIndex(
    std::string_view name);  // 0 .. 5 in the order leftx, lefty, rightx, righty, lefttrigger, righttrigger; -1 unknown
constexpr int kGamepadAxisCount = 6;
bool isGamepadButtonName(std::string_view name);

}  // namespace engine
