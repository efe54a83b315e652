#pragma once
// An SDL window with an OpenGL 3.3 core context. With SDL_VIDEODRIVER=offscreen SDL renders
// through EGL into a pbuffer with Mesa's software rasteriser (llvmpipe), so the same code path
// runs with no display at all.
#include <memory>
#include <string>

struct SDL_Window;

namespace engine {

struct GlContextOptions {
    int width = 1280, height = 720;  // (px)
    std::string title = "MotoStunt";
    bool visible = true;
    bool resizable = true;
    bool fullscreen = false;
    bool vsync = true;
    bool es = false;  // an OpenGL ES 3.0 context instead (the phone's API; tests check our shaders on it)
};

class GlContext {
public:
    // Null (with `error` set) when SDL video or the context cannot be had.
    static std::unique_ptr<GlContext> create(const GlContextOptions& options, std::string* error = nullptr);
    ~GlContext();
    GlContext(const GlContext&) = delete;

    SDL_Window* window() const { return window_; }
    void makeCurrent();
    void swap();
    void drawableSize(int& width, int& height) const;
    void setFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }

    // True when SDL has a real display to show a window on (not the offscreen or dummy driver).
    static bool displayAvailable();
    // True when the user asked for offscreen rendering.
    static bool offscreenRequested();

private:
    GlContext() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool fullscreen_ = false;
};

}  // namespace engine
