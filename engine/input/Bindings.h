#pragma once
// What drives the virtual axes and keys: keys and gamepad axes per named axis, the keyboard keys
// behind each key the game polls, gamepad buttons to keys, and what tilts the emulated
// accelerometer. The defaults live in content/input/bindings.json; a bindings.json in the player's
// config folder overrides them entry by entry.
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

// A key the game polls by name ("2", "F", "Escape") and the keyboard keys that hold it. A key with
// no entry is held by the keyboard key of its own name; one with an entry only by those listed, so
// rebinding "2" to G leaves the 2 key free.
struct KeyBinding {
    int key = -1;               // key index the game reads
    std::vector<int> keyboard;  // key indices of the keyboard keys that hold it
};

// One keyboard key that two actions ("Vertical +", "2") listen to: pressing it does both.
struct BindingConflict {
    int key = -1;
    std::string first, second;
};

struct Bindings {
    std::vector<AxisBinding> axes;
    std::vector<KeyBinding> keys;
    std::vector<GamepadButtonBinding> gamepadButtons;
    float gamepadDeadZone = 0.2f;  // stick values closer to 0 than this read as 0 (triggers too)
    // The emulated accelerometer's x and y (g) move like axes; z follows so the vector has length 1.
    AxisBinding tiltX{"tiltX"};
    AxisBinding tiltY{"tiltY"};

    const AxisBinding* axis(std::string_view name) const;
    AxisBinding* axis(std::string_view name);
    const KeyBinding* keyBinding(int key) const;
    // The keyboard keys that hold `key` (its own key when it has no entry).
    std::vector<int> keyboardKeysOf(int key) const;
    // The gamepad buttons that press `key`.
    std::vector<std::string> buttonsOf(int key) const;
    // Keys the game polls that a keyboard key holds: every entry's key, plus the key itself unless
    // it has an entry of its own.
    std::vector<int> keysHeldBy(int keyboardKey) const;

    // Keyboard keys bound to two actions: the named axes' directions and the key entries (the tilt
    // emulation shares the steering keys on purpose and is left out).
    std::vector<BindingConflict> conflicts() const;
    // Every action in a conflict that differs from `defaults` goes back to its default, until no
    // such conflict is left; one warning per conflict names the key, both actions and what was
    // reset. Returns the actions reset.
    std::vector<std::string> resolveConflicts(const Bindings& defaults);
    // The entries of axes' keys, key entries and gamepad buttons that differ from `defaults`, as a
    // bindings document.
    nlohmann::json differencesFrom(const Bindings& defaults) const;

    // Applies the entries of a bindings document on top of this one. On an error nothing changes and
    // `error` says where ("axes.Horizontal.positive[1]: unknown key \"Rigth\"").
    bool apply(const nlohmann::json& doc, std::string& error);

    // The defaults from `defaultsFile`, then the player's file when it exists. A file that cannot
    // be read or parsed is skipped with a warning naming the file and the place.
    // With `resolve`, keys bound twice are handled as resolveConflicts() says; without, the result
    // is what the files say (the controls screen shows the player's choice, conflicts and all).
    static Bindings load(const std::filesystem::path& defaultsFile, const std::filesystem::path& playerFile,
                         bool resolve = true);
    // The shipped defaults plus the player's file in the config folder.
    static Bindings loadDefault();
    static Bindings shippedDefaults();
    static Bindings playersChoice();  // loadDefault() without resolving conflicts
    // Writes the player's file so that loading it over `defaults` gives these bindings: the file's
    // other entries (tuning written by hand) are kept, entries equal to the default are dropped.
    bool savePlayerFile(const Bindings& defaults, std::string* error = nullptr) const;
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
