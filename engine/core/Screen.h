#pragma once
// The screen (window or offscreen target) in pixels. The window keeps it current; headless runs
// use the 1280 x 720 landscape reference unless a test changes it.
namespace engine {

struct Screen {
    static inline int width = 1280;     // (px)
    static inline int height = 720;     // (px)
    static inline bool focused = true;  // the window has the keyboard focus (headless: always)
};

}  // namespace engine
