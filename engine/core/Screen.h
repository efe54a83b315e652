#pragma once
// The screen (window or offscreen target) in pixels. The window keeps it current; headless runs
// use the 1280 x 720 landscape reference unless a test changes it.
#include "engine/core/SafeArea.h"

namespace engine {

struct Screen {
    static inline int width = 1280;     // (px)
    static inline int height = 720;     // (px)
    static inline bool focused = true;  // the window has the keyboard focus (headless: always)
    // The phone's safe area; what the global reset goes back to is the command line's.
    static inline SafeArea safeArea;
    static inline SafeArea commandLineSafeArea;

    static SafeInsets safeInsets() { return safeArea.insetsFor(width, height); }
};

}  // namespace engine
