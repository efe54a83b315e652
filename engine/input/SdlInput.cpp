/*
 * Turns SDL events into calls on the input package and looks after the SDL devices behind them.
 * init() opens the game controllers and an accelerometer; from then on handleEvent() translates
 * SDL ids, key codes and units and pushes the result into Input as key, pointer, gamepad or sensor
 * changes. One shared SdlState keeps what the translation needs between events: open pads, finger
 * ids and the sensor. shutdown() closes the devices and leaves the state ready for another init().
 * The screen saver setting is kept in step here too.
 */
#include "engine/input/SdlInput.h"

#include <SDL.h>

#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>

#include "engine/core/DataFolder.h"
#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"

namespace engine {

namespace {

struct Pad {
    SDL_GameController* controller = nullptr;
    int index = 0;  // the small index the input package knows it by
};

struct SdlState {
    bool initialised = false;
    // Keyed by SDL's instance id, which stays with a controller while it is connected; device
    // indices shift as pads come and go.
    std::map<SDL_JoystickID, Pad> pads;
    std::map<SDL_FingerID, int> fingers;  // finger -> pointer id (1, 2, ...)
    SDL_Sensor* accelerometer = nullptr;
    bool screenSaverDisabled = false;
};

SdlState& sdl() {
    static SdlState s;
    return s;
}

// Built once, on first use. The values have to be spelled as the input package's key table knows
// them, because pressKey() refuses an unknown name. Lookup is by key code, so letters follow the
// player's keyboard layout and not the physical key position.
const std::unordered_map<SDL_Keycode, std::string>& keyNames() {
    static const std::unordered_map<SDL_Keycode, std::string> table = [] {
        std::unordered_map<SDL_Keycode, std::string> t;
        for (char c = 'a'; c <= 'z'; ++c) t[c] = std::string(1, static_cast<char>(c - 'a' + 'A'));
        for (char c = '0'; c <= '9'; ++c) t[c] = std::string(1, c);
        const SDL_Keycode fkeys[] = {SDLK_F1, SDLK_F2, SDLK_F3, SDLK_F4,  SDLK_F5,  SDLK_F6,
                                     SDLK_F7, SDLK_F8, SDLK_F9, SDLK_F10, SDLK_F11, SDLK_F12};
        for (int i = 0; i < 12; ++i) t[fkeys[i]] = "F" + std::to_string(i + 1);
        const SDL_Keycode pad[] = {SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4,
                                   SDLK_KP_5, SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9};
        for (int i = 0; i < 10; ++i) t[pad[i]] = "Keypad" + std::to_string(i);
        // SDLK_AC_BACK, the back button on Android, shares the name Escape with the Escape key.
        const std::pair<SDL_Keycode, const char*> named[] = {
            {SDLK_SPACE, "Space"},
            {SDLK_RETURN, "Return"},
            {SDLK_ESCAPE, "Escape"},
            {SDLK_AC_BACK, "Escape"},
            {SDLK_TAB, "Tab"},
            {SDLK_BACKSPACE, "Backspace"},
            {SDLK_DELETE, "Delete"},
            {SDLK_INSERT, "Insert"},
            {SDLK_HOME, "Home"},
            {SDLK_END, "End"},
            {SDLK_PAGEUP, "PageUp"},
            {SDLK_PAGEDOWN, "PageDown"},
            {SDLK_UP, "Up"},
            {SDLK_DOWN, "Down"},
            {SDLK_LEFT, "Left"},
            {SDLK_RIGHT, "Right"},
            {SDLK_LSHIFT, "LeftShift"},
            {SDLK_RSHIFT, "RightShift"},
            {SDLK_LCTRL, "LeftControl"},
            {SDLK_RCTRL, "RightControl"},
            {SDLK_LALT, "LeftAlt"},
            {SDLK_RALT, "RightAlt"},
            {SDLK_LGUI, "LeftCommand"},
            {SDLK_RGUI, "RightCommand"},
            {SDLK_CAPSLOCK, "CapsLock"},
            {SDLK_MINUS, "Minus"},
            {SDLK_EQUALS, "Equals"},
            {SDLK_LEFTBRACKET, "LeftBracket"},
            {SDLK_RIGHTBRACKET, "RightBracket"},
            {SDLK_BACKSLASH, "Backslash"},
            {SDLK_SEMICOLON, "Semicolon"},
            {SDLK_QUOTE, "Quote"},
            {SDLK_BACKQUOTE, "BackQuote"},
            {SDLK_COMMA, "Comma"},
            {SDLK_PERIOD, "Period"},
            {SDLK_SLASH, "Slash"},
            {SDLK_KP_ENTER, "KeypadEnter"},
            {SDLK_KP_PLUS, "KeypadPlus"},
            {SDLK_KP_MINUS, "KeypadMinus"},
            {SDLK_KP_MULTIPLY, "KeypadMultiply"},
            {SDLK_KP_DIVIDE, "KeypadDivide"},
            {SDLK_KP_PERIOD, "KeypadPeriod"},
            {SDLK_PAUSE, "Pause"},
            {SDLK_PRINTSCREEN, "Print"},
            {SDLK_MENU, "Menu"},
        };
        for (const auto& [code, name] : named) t[code] = name;
        return t;
    }();
    return table;
}

// Window coordinates (origin top-left, window units) to screen pixels with the origin bottom-left.
Vec2 windowToScreen(Uint32 windowId, int x, int y) {
    int w = Screen::width, h = Screen::height;
    // The window size can differ from the screen's pixel size, as on high-density displays. With
    // an 800 x 600 window and a 1600 x 1200 screen, a click at (100, 50) becomes (200, 1100): both
    // scales are 2, and y is measured from the bottom as 600 - 50 = 550 before scaling.
    if (SDL_Window* win = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(win, &w, &h);
    // Avoids dividing by zero when no usable size is known; the point is then flipped but not
    // scaled.
    if (w <= 0 || h <= 0) return {static_cast<float>(x), static_cast<float>(Screen::height - y)};
    const float sx = static_cast<float>(Screen::width) / static_cast<float>(w);
    const float sy = static_cast<float>(Screen::height) / static_cast<float>(h);
    return {static_cast<float>(x) * sx, static_cast<float>(h - y) * sy};
}

// SDL gives touch positions as fractions of the window, 0 to 1 from the top-left. On a 1000 x 2000
// screen, (0.25, 0.25) becomes (250, 1500).
Vec2 fingerToScreen(float nx, float ny) {
    return {nx * static_cast<float>(Screen::width), (1.0f - ny) * static_cast<float>(Screen::height)};
}

// Finds the pointer id of a finger. An unknown finger gets the lowest free id when create is set,
// otherwise -1. Ids start at 1 because 0 is the mouse; with 1 and 3 in use, a new finger gets 2.
int fingerPointer(SDL_FingerID finger, bool create) {
    auto& fingers = sdl().fingers;
    if (auto it = fingers.find(finger); it != fingers.end()) return it->second;
    if (!create) return -1;
    int id = 1;
    // The map is ordered by finger, not by pointer id, so the scan starts over each time id goes
    // up; it ends after a full pass finds no clash.
    for (bool taken = true; taken;) {
        taken = false;
        for (const auto& [f, p] : fingers)
            if (p == id) {
                taken = true;
                ++id;
                break;
            }
    }
    fingers[finger] = id;
    return id;
}

void openPad(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    // Opening a controller that is already open adds a reference in SDL, which is why the
    // duplicate case below closes it once and leaves the first handle usable.
    SDL_GameController* gc = SDL_GameControllerOpen(deviceIndex);
    if (!gc) {
        log::warning("Input: could not open game controller {}: {}", deviceIndex, SDL_GetError());
        return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
    auto& pads = sdl().pads;
    if (pads.count(id)) {
        SDL_GameControllerClose(gc);  // already open (the added event repeats the start-up scan)
        return;
    }
    // Takes the lowest free index, so a reconnected pad can fill the gap: with pads 0 and 1 open,
    // unplugging 0 and plugging in another gives the new one 0, while 1 keeps its number.
    int index = 0;
    for (bool taken = true; taken;) {
        taken = false;
        for (const auto& [j, p] : pads)
            if (p.index == index) {
                taken = true;
                ++index;
                break;
            }
    }
    pads[id] = Pad{gc, index};
    const char* name = SDL_GameControllerName(gc);
    log::info("Input: game controller {} connected ({})", index, name ? name : "unnamed");
}

void closePad(SDL_JoystickID id) {
    auto& pads = sdl().pads;
    auto it = pads.find(id);
    if (it == pads.end()) return;
    // Input is told first, while the entry still holds the index, so that nothing the pad was
    // holding stays held. The erase comes last because the lines before it read through the
    // iterator.
    Input::gamepadRemoved(it->second.index);
    SDL_GameControllerClose(it->second.controller);
    log::info("Input: game controller {} disconnected", it->second.index);
    pads.erase(it);
}

// Null for a controller that is not open. The pointer is good until closePad() erases that entry.
const Pad* padOf(SDL_JoystickID id) {
    auto& pads = sdl().pads;
    auto it = pads.find(id);
    return it == pads.end() ? nullptr : &it->second;
}

// SDL reports the push against gravity in the device's portrait frame (m/s²); the game reads the
// pull of gravity in g, in the frame of the screen as it is held.
Vec3 sensorToScreen(const float* d) {
    // The sign flip turns push into pull: a device lying on its back reads about (0, 0, 9.81) and
    // becomes (0, 0, -1).
    Vec3 v(-d[0] / SDL_STANDARD_GRAVITY, -d[1] / SDL_STANDARD_GRAVITY, -d[2] / SDL_STANDARD_GRAVITY);
    // Turns x and y to match how the screen is held; z points out of the screen either way. In
    // landscape a reading of (9.81, 0, 0) gives v = (-1, 0, 0) and then (0, -1, 0), straight down
    // the screen. Portrait and unknown orientations keep v as it is.
    switch (SDL_GetDisplayOrientation(0)) {
        case SDL_ORIENTATION_LANDSCAPE: return {-v.y, v.x, v.z};
        case SDL_ORIENTATION_LANDSCAPE_FLIPPED: return {v.y, -v.x, v.z};
        case SDL_ORIENTATION_PORTRAIT_FLIPPED: return {-v.x, -v.y, v.z};
        default: return v;
    }
}

// Forgets the finger ids without telling Input, so on focus loss it is paired with
// Input::releaseAll(). Later motion or lift events from those fingers find no id and are ignored
// until they touch again.
void releaseFingers() { sdl().fingers.clear(); }

// Mappings for pads SDL does not know, in SDL's own database format; SDL itself also reads the
// file named by SDL_GAMECONTROLLERCONFIG_FILE.
void loadControllerDatabase() {
    const std::filesystem::path file = configDir() / kControllerDatabaseFile;
    std::error_code ec;
    // The file is optional, so a missing one is passed over silently; the error_code overload
    // keeps a file system error from throwing.
    if (!std::filesystem::is_regular_file(file, ec)) return;
    const int added = SDL_GameControllerAddMappingsFromFile(file.c_str());
    if (added < 0) log::warning("Input: {} could not be read: {}", file.string(), SDL_GetError());
    else log::info("Input: {} game controller mappings from {}", added, file.string());
}

}  // namespace

// Does nothing when already initialised. If SDL refuses the subsystems it returns false with the
// state unchanged, so it can be called again.
bool SdlInput::init() {
    SdlState& s = sdl();
    if (s.initialised) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0) {
        log::warning("Input: game controllers and sensors unavailable: {}", SDL_GetError());
        return false;
    }
    s.initialised = true;
    // Has to run before the pads are opened below: SDL_IsGameController() accepts just those
    // joysticks that have a mapping.
    loadControllerDatabase();
    Input::setRumbleListener([](const Input::Rumble& r) {
        // Both motors get the same level. Strength 0.5 becomes 32767 of 65535 and 0.25 s becomes
        // 250 ms. Nothing is clamped here, so strength must already be within 0 to 1.
        const auto level = static_cast<Uint16>(r.strength * 0xffff);
        const auto ms = static_cast<Uint32>(r.seconds * 1000.0f);
        for (auto& [id, pad] : sdl().pads)
            SDL_GameControllerRumble(pad.controller, level, level, ms);  // no-op without a motor
    });
    for (int i = 0; i < SDL_NumJoysticks(); ++i) openPad(i);
    for (int i = 0; i < SDL_NumSensors(); ++i) {
        if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
        // Keeps the first accelerometer that opens; if one fails, the loop tries the next.
        if ((s.accelerometer = SDL_SensorOpen(i))) {
            log::info("Input: accelerometer {}", SDL_SensorGetDeviceName(i) ? SDL_SensorGetDeviceName(i) : "");
            break;
        }
    }
    applyDeviceSettings();
    return true;
}

void SdlInput::shutdown() {
    SdlState& s = sdl();
    if (!s.initialised) return;
    // Removed before the pads close, so a rumble asked for later does not reach them.
    Input::setRumbleListener({});
    while (!s.pads.empty()) closePad(s.pads.begin()->first);
    if (s.accelerometer) SDL_SensorClose(s.accelerometer);
    s.accelerometer = nullptr;
    // With no sensor reading, Input goes back to its emulated accelerometer unless a value is
    // forced.
    Input::setSensorAcceleration(std::nullopt);
    releaseFingers();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
    s.initialised = false;
}

// sdlEvent must point to an SDL_Event. Returns true when the event was dealt with here, even if it
// changed nothing, and false when it is left to the caller.
bool SdlInput::handleEvent(const void* sdlEvent) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat from a held key is swallowed, so holding a key counts as one press.
            if (e.key.repeat) return true;
            auto it = keyNames().find(e.key.keysym.sym);
            if (it == keyNames().end()) return false;
            if (e.type == SDL_KEYDOWN) Input::pressKey(it->second, KeySource::Keyboard);
            else Input::releaseKey(it->second, KeySource::Keyboard);
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL also sends made-up mouse events for touches. The finger cases already report
            // those, so without this check one tap would press both pointer 0 and a finger's
            // pointer. Buttons other than the left are left to the caller.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            const Vec2 p = windowToScreen(e.button.windowID, e.button.x, e.button.y);
            if (e.type == SDL_MOUSEBUTTONDOWN) Input::pointerDown(0, p);
            else Input::pointerUp(0, p);
            return true;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            // Sent whether or not a button is down, so pointer 0 keeps its position while
            // hovering.
            Input::pointerMove(0, windowToScreen(e.motion.windowID, e.motion.x, e.motion.y));
            return true;
        case SDL_FINGERDOWN:
            Input::pointerDown(fingerPointer(e.tfinger.fingerId, true), fingerToScreen(e.tfinger.x, e.tfinger.y));
            return true;
        case SDL_FINGERMOTION: {
            const int id = fingerPointer(e.tfinger.fingerId, false);
            if (id > 0) Input::pointerMove(id, fingerToScreen(e.tfinger.x, e.tfinger.y));
            return true;
        }
        case SDL_FINGERUP: {
            const int id = fingerPointer(e.tfinger.fingerId, false);
            if (id > 0) Input::pointerUp(id, fingerToScreen(e.tfinger.x, e.tfinger.y));
            // Erased after pointerUp() has used the id, which frees it for the next finger.
            sdl().fingers.erase(e.tfinger.fingerId);
            return true;
        }
        case SDL_CONTROLLERDEVICEADDED:
            openPad(e.cdevice.which);  // a device index here
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            closePad(e.cdevice.which);  // an instance id here
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const Pad* pad = padOf(e.cbutton.which);
            const char* name =
                SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(e.cbutton.button));
            if (pad && name) Input::gamepadButton(pad->index, name, e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const Pad* pad = padOf(e.caxis.which);
            const char* name = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(e.caxis.axis));
            // Scales SDL's 16-bit value so that 32767 becomes 1. Sticks go negative to the left
            // and up; triggers start at 0.
            if (pad && name) Input::gamepadAxis(pad->index, name, static_cast<float>(e.caxis.value) / 32767.0f);
            return true;
        }
        case SDL_SENSORUPDATE: {
            SdlState& s = sdl();
            // Compares instance ids so that readings from another open sensor are not taken for
            // acceleration.
            if (s.accelerometer && e.sensor.which == SDL_SensorGetInstanceID(s.accelerometer))
                Input::setSensorAcceleration(sensorToScreen(e.sensor.data));
            return true;
        }
        case SDL_WINDOWEVENT:
            // Once focus is gone, the key and finger releases may never arrive here, and whatever
            // was down would stay held. The finger ids and the input state are dropped together so
            // that they agree.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                releaseFingers();
                Input::releaseAll();
                return true;
            }
            return false;
        case SDL_APP_WILLENTERBACKGROUND:
            releaseFingers();
            Input::releaseAll();
            return true;
        default: return false;
    }
}

// Reads the sleep timeout when called and talks to SDL just when the wanted state differs from the
// recorded one, so repeated calls cost little. A changed timeout takes effect at the next call.
void SdlInput::applyDeviceSettings() {
    SdlState& s = sdl();
    const bool never = Device::sleepTimeout() == Device::kNeverSleep;
    if (never == s.screenSaverDisabled) return;
    if (never) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
    s.screenSaverDisabled = never;
}

// Counts opened controllers; joysticks without a controller mapping are not included.
int SdlInput::connectedGamepads() { return static_cast<int>(sdl().pads.size()); }

// False before init() and after shutdown(), as well as when no accelerometer could be opened.
bool SdlInput::hasAccelerometer() { return sdl().accelerometer != nullptr; }

}  // namespace engine
