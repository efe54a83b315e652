#pragma once
// The virtual input package: keys by name, named axes, the accelerometer and pointers.
//
// Devices (keyboard, gamepads, sensors, mouse and touch) and the scenario runner push into it;
// game code polls it. Everything pushed between two frames becomes visible at the next
// update() (pass 1 of the frame), so "went down this frame" means the same thing whichever
// device pressed the key, and a press and release between two frames still shows as one press.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/TiltSettings.h"
#include "engine/math/Math.h"

namespace engine {

struct Bindings;

enum class PointerPhase { Down, Move, Up };

// Screen pixels, origin bottom-left. Pointer 0 is the mouse; touch fingers get 1, 2, ...
struct PointerEvent {
    PointerPhase phase;
    int id;
    Vec2 position;  // (px)
};

// Who holds a key: a key stays held while any of its sources holds it.
enum class KeySource : uint8_t { Keyboard = 0, Script = 1, Gamepad0 = 2 };

class Input {
public:
    // --- keys (unknown names log a warning once and read as not held) ---
    static bool getKey(std::string_view name);      // held
    static bool getKeyDown(std::string_view name);  // went down this frame
    static bool getKeyUp(std::string_view name);    // went up this frame
    // The same by index (keys::index), for code that asks every frame: the name is looked up once.
    static bool getKey(int key);
    static bool getKeyDown(int key);
    static bool anyKey();
    // --- axes (unknown names log a warning once and read 0) ---
    static float getAxis(std::string_view name);     // smoothed, -1 .. 1
    static float getAxisRaw(std::string_view name);  // -1, 0 or 1 from keys; the raw gamepad value
    // --- accelerometer (g): forced value, else a real sensor, else the emulation; x and y as the
    // player's tilt settings scale and turn them ---
    static Vec3 acceleration();
    static void setTilt(const TiltSettings& tilt);
    static const TiltSettings& tilt();
    // --- the device back key ---
    static bool backKey();
    static bool backKeyDown();
    // --- pointers, as of this frame ---
    static bool pointerHeld(int id);
    static Vec2 pointerPosition(int id);  // (px) last known position
    static std::vector<int> heldPointers();

    // --- injection (devices, scenarios, tests). False for an unknown key name. ---
    // The keyboard and scripts press keyboard keys: the bindings' key entries decide which keys
    // the game sees held (with no entries, the key of the same name).
    static bool pressKey(std::string_view name, KeySource source = KeySource::Script);
    static bool releaseKey(std::string_view name, KeySource source = KeySource::Script);
    // Forces an axis (both smoothed and raw) to a value until given nullopt.
    static void forceAxis(std::string_view name, std::optional<float> value);
    // Forces the accelerometer reading until clearAcceleration().
    static void setAcceleration(const Vec3& g);
    static void clearAcceleration();
    // A real accelerometer's latest reading (g); nullopt when the device has none.
    static void setSensorAcceleration(std::optional<Vec3> g);
    // Gamepads by a small index; button and axis names are the game-controller names (a, leftx, ...).
    static void gamepadButton(int pad, std::string_view button, bool down);
    static void gamepadAxis(int pad, std::string_view axis, float value);  // sticks -1 .. 1, triggers 0 .. 1
    static void gamepadRemoved(int pad);
    // Raw gamepad reads for menus, whatever the buttons are bound to: a button (any pad) went down
    // since the previous frame, and the strongest value of an axis over every pad.
    static bool getGamepadButtonDown(std::string_view button);
    static float getGamepadAxis(std::string_view axis);
    static void pointerDown(int id, Vec2 position);
    static void pointerMove(int id, Vec2 position);
    static void pointerUp(int id, Vec2 position);
    // The one consumer of pointer events (the UI system). Events reach it during update().
    static void setPointerListener(std::function<void(const PointerEvent&)> listener);
    // On-screen touch controls. Each control is its own source, named by an owner id it picks
    // (its object's address, say), so two controls holding one key or writing one axis do not
    // undo each other. Axis values (-1 .. 1, 0 lets go) and keys combine with the keyboard and
    // the gamepads like a gamepad does: the strongest axis value wins; a key is held while any
    // source holds it. An axis that no binding names still reads back what touch wrote.
    static void setTouchAxis(uintptr_t owner, std::string_view axis, float value);
    static bool setTouchKey(uintptr_t owner, std::string_view key, bool down);  // false: unknown key
    static void releaseTouch(uintptr_t owner);                                  // everything the owner holds
    // Goes up on every releaseAll(): a control that held something from before knows it was let go.
    static uint64_t touchEpoch();
    // Focus loss: every held key, forced or moving axis, gamepad value, touch control and pointer
    // is let go.
    static void releaseAll();
    // While blocked (a full-screen ad covers the game) every key, axis and gamepad query reads as
    // nothing pressed; input still arrives, so a key held through it counts again afterwards.
    // Pointers are not blocked: the overlay's own buttons take the taps.
    static void setBlocked(bool blocked);
    static bool blocked();
    // The one query the overlay itself uses while blocked.
    static bool getKeyDownUnblocked(std::string_view name);

    // --- rebinding: the next keyboard key or gamepad button the player presses ---
    // While capturing, every key, axis and gamepad query reads as nothing pressed, so the key being
    // bound does not also steer, press a menu button or go back. Only input that arrives after the
    // frame beginCapture() was called in counts, so the Return that opened the capture is not it.
    struct Captured {
        int key = -1;        // keyboard key index (KeyNames.h), or -1
        std::string button;  // gamepad button name, or empty
    };
    static void beginCapture();
    // The key or button that ended the capture does not also go down for the game this frame.
    static void endCapture();
    static bool capturing();
    static std::optional<Captured> captured();

    // --- rumble on every gamepad that has it (the window's SDL layer plays it) ---
    struct Rumble {
        float strength = 0;  // 0 .. 1
        float seconds = 0;   // (s)
        int64_t frame = -1;  // input frame it was asked in; -1: never
    };
    static void rumble(float strength, float seconds);
    static const Rumble& lastRumble();
    static void setRumbleListener(std::function<void(const Rumble&)> listener);

    // --- bindings ---
    static void setBindings(const Bindings& b);
    static const Bindings& bindings();

    // --- the frame: applies everything pushed since the last call (unscaled seconds) ---
    static void update(float unscaledDeltaTime);
    static int64_t frame();
    // Drops all state and bindings (tests, a new App). The pointer listener goes too unless kept:
    // a UI system created before the input system has registered already.
    static void reset(bool keepListener = false);
};

}  // namespace engine
