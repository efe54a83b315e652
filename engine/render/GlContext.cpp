/*
 * Opens an SDL window with an OpenGL context and tells whether a real display is there to show
 * one. Creation follows a fixed order: video subsystem, context attributes, window, context,
 * making it current, then openEpoxy, which needs a current context. The object owns both handles
 * and frees them in its destructor.
 */
#include "engine/render/GlContext.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

#include "engine/render/EpoxyLibrary.h"

namespace engine {

bool GlContext::offscreenRequested() {
    const char* d = std::getenv("SDL_VIDEODRIVER");
    return d && std::strcmp(d, "offscreen") == 0;
}

bool GlContext::displayAvailable() {
    // Without either variable no display server can answer, and probing would make SDL print
    // its own complaints before our one-line hint.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) return false;
    // SDL falls back to its offscreen driver by itself when no display server answers, so look
    // at what an actual initialisation picks.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Video stays initialised after this call, so a later create finds it running and skips its
    // own start.
    const char* driver = SDL_GetCurrentVideoDriver();
    // These drivers initialise without a screen, so a successful start alone proves nothing.
    const bool real = driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0 &&
                      std::strcmp(driver, "evdev") != 0;
    return real && SDL_GetNumVideoDisplays() > 0;
}

std::unique_ptr<GlContext> GlContext::create(const GlContextOptions& o, std::string* error) {
    auto fail = [&](const char* what) {
        // The text is copied before the half-built context is destroyed, so SDL calls in the
        // destructor cannot replace it.
        if (error) *error = std::string(what) + ": " + SDL_GetError();
        return nullptr;
    };
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("SDL video");
    // SDL reads these attributes while creating the window and context, so they must all be set
    // before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, o.es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, o.es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= o.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Owned from here on: an early return runs the destructor, which skips a handle that is still
    // null.
    std::unique_ptr<GlContext> c(new GlContext);
    c->window_ =
        SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (!c->window_) return fail("window");
    c->context_ = SDL_GL_CreateContext(c->window_);
    if (!c->context_) return fail("OpenGL 3.3 core context");
    c->fullscreen_ = o.fullscreen;
    SDL_GL_MakeCurrent(c->window_, c->context_);
    std::string why;
    if (!openEpoxy(why)) {
        // The reason comes from openEpoxy and not from SDL, so fail is not used here.
        if (error) *error = "OpenGL functions: " + why;
        return nullptr;
    }
    // The swap interval belongs to the current context, hence after SDL_GL_MakeCurrent.
    SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
    return c;
}

GlContext::~GlContext() {
    // The context goes before the window it was made for.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
}

void GlContext::makeCurrent() { SDL_GL_MakeCurrent(window_, context_); }
void GlContext::swap() { SDL_GL_SwapWindow(window_); }

void GlContext::drawableSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window_, &w, &h); }

void GlContext::setFullscreen(bool on) {
    // The flag changes only when SDL accepts the switch, so fullscreen() keeps telling the mode in
    // effect.
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

}  // namespace engine
