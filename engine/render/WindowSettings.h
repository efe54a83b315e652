#pragma once
// The player's display settings, kept in the preference store so they survive a restart: window
// size and position, fullscreen, vsync, a frame cap and the UI scale. Read once at start-up,
// written when the window closes.
//
// A value that is broken (wrong type, out of range) is reported as a warning and replaced by its
// default; the other values are kept. A store written by a newer version is read for what this
// version understands, with one warning.
#include <optional>

namespace engine {

struct WindowSettings {
    static constexpr int kVersion = 1;    // of the keys below
    static constexpr int kMinSize = 320;  // (px) smallest window side we open

    int width = 1280, height = 720;  // (px) the window's size when not fullscreen
    std::optional<int> x, y;         // (px) top-left corner on the desktop; none: centred
    bool fullscreen = false;
    bool vsync = true;
    int fpsCap = 60;       // (frames/s) 30 or 60; 0: no cap beyond vsync
    float uiScale = 1.0f;  // menus and HUD larger (> 1) or smaller, kUiScaleMin .. kUiScaleMax
    static constexpr float kUiScaleMin = 0.75f, kUiScaleMax = 1.5f;

    static WindowSettings load();
    void save() const;

    // Fits the window on a desktop of the given size (px): a size larger than it shrinks to it,
    // a side below kMinSize (0, negative) gets the default, and a corner that would put the
    // window's title bar off the desktop is dropped (centred).
    WindowSettings fittedTo(int desktopWidth, int desktopHeight) const;
};

}  // namespace engine
