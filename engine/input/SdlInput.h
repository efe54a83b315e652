#pragma once
// Feeds SDL's devices into the virtual input package: keyboard, mouse (pointer 0), touch fingers
// (pointers 1, 2, ...), game controllers with hot-plug, a real accelerometer where one exists, the
// Android back button as the back key, and focus loss (everything held is let go).
//
// The window owns SDL and the event loop; it calls init() once SDL video is up, handleEvent() for
// every event it polls, and shutdown() before SDL_Quit. No SDL type appears in this header.
namespace engine {

// An SDL game-controller database ("gamecontrollerdb.txt") in the config folder is read at start.
inline constexpr const char* kControllerDatabaseFile = "gamecontrollerdb.txt";

class SdlInput {
public:
    // Starts the game-controller and sensor subsystems and opens the accelerometer if there is one.
    static bool init();
    static void shutdown();
    // `sdlEvent` points to an SDL_Event. True when the event was input this class consumed.
    static bool handleEvent(const void* sdlEvent);
    // Keeps the screen saver in line with Device::sleepTimeout(); call once per frame.
    static void applyDeviceSettings();
    static int connectedGamepads();
    static bool hasAccelerometer();
};

}  // namespace engine
