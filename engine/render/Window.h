#pragma once
// The windowed frame loop: the same App::frame as headless runs, driven by the wall clock, with
// the window's events, vsync and the target frame rate.
//   F1  free-look debug camera (right mouse drag to look, WASD/QE to move, Shift for speed)
//   F3  frame-time readout
//   F11 fullscreen
//   F12 screenshot, saved as "screenshot-YYYYMMDD-HHMMSS.png" in the data folder
// Losing focus releases every held input; closing the window quits.
#include <functional>
#include <optional>
#include <string>

union SDL_Event;

namespace engine {

class App;

struct WindowOptions {
    int width = 1280, height = 720;  // (px) landscape
    std::string title = "MotoStunt";
    bool fullscreen = false;
    bool vsync = true;
    // (frames/s) the player's cap: the rate when the game sets none (Device::targetFrameRate()),
    // else the most the game's rate may reach; 0: no cap beyond vsync.
    int targetFrameRate = 60;
    int frames = 0;           // stop after this many frames; 0: run until closed or quit
    std::optional<int> x, y;  // (px) the window's top-left corner on the desktop; none: centred
    // Keep the window's size, place and fullscreen state in the preferences when it closes.
    bool rememberSettings = false;
    std::string screenshot;  // PNG written after the last frame
};

// Returns the process exit status: 0 after a clean quit, 1 when no window could be opened (with a
// one-line hint on stderr when there is no display and offscreen rendering was not asked for).
int runWindowed(App& app, const WindowOptions& options);
// Whether runWindowed would find something to show a window on (or offscreen rendering was
// asked for). The executable checks it before it loads or writes anything.
bool displayReady();

// Every SDL event goes to the input devices (SdlInput) and then to this listener, if set.
using WindowEventListener = std::function<void(const SDL_Event&)>;
void setWindowEventListener(WindowEventListener listener);
// Called when the window loses focus, after Input::releaseAll() let go of every held input.
void setFocusLostHandler(std::function<void()> handler);

// The one line printed when there is nothing to show a window on.
inline constexpr const char* kNoDisplayHint =
    "motostunt: no display found; to run without one, set SDL_VIDEODRIVER=offscreen";

}  // namespace engine
