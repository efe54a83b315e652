/*
 * Opens the window and drives the app's main loop until a quit event, a quit request or a set
 * frame count ends it. Each pass drains SDL's events into the listener, the input layer and the
 * developer keys, measures time, sets the render target, runs one app frame, then swaps at once or
 * leaves the swap to the next frame. DevTools and WindowPlace live as locals of runWindowed and
 * carry state between passes, while the two handlers are process-wide and can be set before the
 * window opens. The GL context must exist before the render system starts and outlive its stop.
 */
#include "engine/render/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>
#include <utility>

#include "engine/core/App.h"
#include "engine/core/DataFolder.h"
#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"
#include "engine/render/AppIcon.h"
#include "engine/render/FreeLookCamera.h"
#include "engine/render/GlContext.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screenshot.h"
#include "engine/render/WindowSettings.h"

namespace engine {
namespace {

WindowEventListener& eventListener() {
    static WindowEventListener l;
    return l;
}
std::function<void()>& focusLostHandler() {
    static std::function<void()> h;
    return h;
}

// What the F1 and F3 tools keep between frames. `looking` holds while the right mouse button is
// down, and only then does the mouse turn the free camera.
struct DevTools {
    bool freeLook = false, readout = false, looking = false;
    FreeLookCamera camera;
    double frameMsAverage = 0;  // (ms) smoothed wall time per frame
    double busyMsAverage = 0;   // (ms) smoothed work per frame, swap included, the cap's sleep not
    std::array<double, size_t(RenderPass::Count)> passMsAverage{};
};

FreeLookInput readFreeLook(const DevTools& tools, int mouseDx, int mouseDy) {
    const Uint8* k = SDL_GetKeyboardState(nullptr);
    FreeLookInput in;
    // Each axis is one key's 0 or 1 minus the other's, so opposite keys held together cancel to 0.
    in.move.x = float(k[SDL_SCANCODE_D]) - float(k[SDL_SCANCODE_A]);
    in.move.z = float(k[SDL_SCANCODE_W]) - float(k[SDL_SCANCODE_S]);
    in.move.y = float(k[SDL_SCANCODE_E]) - float(k[SDL_SCANCODE_Q]);
    in.fast = k[SDL_SCANCODE_LSHIFT] || k[SDL_SCANCODE_RSHIFT];
    if (tools.looking) in.look = {float(mouseDx) * 0.2f, float(mouseDy) * 0.2f};
    return in;
}

// The window's size and place while windowed: what is kept for the next start.
struct WindowPlace {
    WindowSettings settings;
    int originX = 0, originY = 0;  // (px) the desktop's top-left corner

    // Fullscreen, minimised and maximised states are skipped, so `settings` keeps the last
    // ordinary size and place to return to. The position is stored relative to the desktop corner:
    // a window at x = 2020 on a desktop starting at 1920 is kept as 100.
    void follow(SDL_Window* window, bool fullscreen) {
        if (fullscreen || (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED))) return;
        int w = 0, h = 0, x = 0, y = 0;
        SDL_GetWindowSize(window, &w, &h);
        SDL_GetWindowPosition(window, &x, &y);
        if (w > 0 && h > 0) {
            settings.width = w;
            settings.height = h;
        }
        settings.x = x - originX;
        settings.y = y - originY;
    }
    // The size and place written are the last windowed ones even when `fullscreen` is true.
    void save(bool fullscreen) {
        // Only the window's own keys change: the display settings are the game's to write.
        WindowSettings kept = WindowSettings::load();
        kept.width = settings.width;
        kept.height = settings.height;
        kept.x = settings.x;
        kept.y = settings.y;
        kept.fullscreen = fullscreen;
        kept.save();
    }
};

// Fits the asked size and place to the usable desktop first, then applies them to the window. The
// result carries the desktop corner that WindowPlace::follow subtracts later.
WindowPlace placeWindow(SDL_Window* window, const WindowOptions& options) {
    WindowPlace place;
    place.settings.width = options.width;
    place.settings.height = options.height;
    place.settings.x = options.x;
    place.settings.y = options.y;
    SDL_Rect desktop{0, 0, 0, 0};
    // SDL returns a negative index on failure; the first display is used then.
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    // Offscreen there is no desktop to fit: the asked size is the picture's size.
    if (!GlContext::offscreenRequested() && SDL_GetDisplayUsableBounds(display, &desktop) == 0 && desktop.w > 0 &&
        desktop.h > 0) {
        place.originX = desktop.x;
        place.originY = desktop.y;
        place.settings = place.settings.fittedTo(desktop.w, desktop.h);
    }
    const WindowSettings& s = place.settings;
    SDL_SetWindowSize(window, s.width, s.height);
    // A position counts only when both coordinates are set; otherwise the window is centred.
    // Offscreen, `desktop` keeps its zeros and adds no offset.
    if (s.x && s.y) SDL_SetWindowPosition(window, desktop.x + *s.x, desktop.y + *s.y);
    else
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    return place;
}

void setWindowIcon(SDL_Window* window) {
    FrameImage icon = drawAppIcon(64);
    // The surface borrows the pixels of `icon` instead of copying them, so `icon` has to outlive
    // it.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.rgba.data(), icon.width, icon.height, 32,
                                                              icon.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);  // SDL copies the pixels
    SDL_FreeSurface(surface);
}

// A new name per shot: the second's timestamp, then -2, -3, ... within the same second.
void saveScreenshot(App& app) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name = std::string("screenshot-") + stamp + ".png";
    for (int n = 2; dataFileExists(name) && n < 100; ++n)
        name = std::string("screenshot-") + stamp + "-" + std::to_string(n) + ".png";
    const auto path = dataPath(name);
    // With an error code passed in, a folder that cannot be made does not throw into the event
    // loop.
    std::error_code ec;
    std::filesystem::create_directories(dataDir(), ec);
    if (path && takeScreenshot(app, *path)) log::info("Screenshot saved: {}", path->string());
}

}  // namespace

void setWindowEventListener(WindowEventListener l) { eventListener() = std::move(l); }
void setFocusLostHandler(std::function<void()> h) { focusLostHandler() = std::move(h); }

bool displayReady() { return GlContext::offscreenRequested() || GlContext::displayAvailable(); }

// Returns 0 after a normal end, and 1 when there is no display, the window or renderer does not
// start, or the final screenshot fails.
int runWindowed(App& app, const WindowOptions& options) {
    if (!displayReady()) {
        std::fprintf(stderr, "%s\n", kNoDisplayHint);
        return 1;
    }
    GlContextOptions co;
    co.width = options.width;
    co.height = options.height;
    co.title = options.title;
    co.fullscreen = options.fullscreen;
    co.vsync = options.vsync;
    std::string error;
    auto context = GlContext::create(co, &error);
    if (!context) {
        std::fprintf(stderr, "motostunt: cannot open the window: %s\n", error.c_str());
        return 1;
    }
    RenderSystem* system = app.system<RenderSystem>();
    // An app that already has a render system keeps it; one is added only when there is none.
    if (!system) system = &app.addSystem<RenderSystem>(app);
    if (!system->start(&error)) {
        std::fprintf(stderr, "motostunt: renderer: %s\n", error.c_str());
        return 1;
    }
    Renderer& renderer = *system->renderer();
    WindowPlace place = placeWindow(context->window(), options);
    setWindowIcon(context->window());
    SdlInput::init();
    DevTools tools;

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    int frame = 0;
    bool running = true;
    while (running && !app.quitRequested()) {
        // Several motion events can arrive in one frame, so their travel is summed for the free
        // camera.
        int mouseDx = 0, mouseDy = 0;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            // The listener sees each event before the input layer does.
            if (eventListener()) eventListener()(e);
            SdlInput::handleEvent(&e);
            switch (e.type) {
                case SDL_QUIT: running = false; break;
                case SDL_WINDOWEVENT:
                    // Runs on every window event, so moves and resizes are both caught without
                    // telling them apart.
                    place.follow(context->window(), context->fullscreen());
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Screen::focused = true;
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                        Screen::focused = false;
                        Input::releaseAll();  // nothing may stay held while we cannot see it let go
                        Device::setFocus(false);
                        if (focusLostHandler()) focusLostHandler()();
                    } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                        Device::setFocus(true);
                    }
                    break;
                case SDL_APP_WILLENTERBACKGROUND: Device::setFocus(false); break;
                case SDL_APP_DIDENTERFOREGROUND: Device::setFocus(true); break;
                case SDL_KEYDOWN:
                    // Key repeats are dropped, or holding F11 would flip fullscreen again and
                    // again.
                    if (e.key.repeat) break;
                    if (e.key.keysym.sym == SDLK_F11) context->setFullscreen(!context->fullscreen());
                    if (e.key.keysym.sym == SDLK_F12) saveScreenshot(app);
                    if (e.key.keysym.sym == SDLK_F3) tools.readout = !tools.readout;
                    if (e.key.keysym.sym == SDLK_F1) {
                        tools.freeLook = !tools.freeLook;
                        // Starting from the last main view keeps the picture from jumping when the
                        // free camera takes over.
                        if (tools.freeLook) tools.camera.startFrom(renderer.lastMainView());
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.button == SDL_BUTTON_RIGHT) tools.looking = true;
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.button == SDL_BUTTON_RIGHT) tools.looking = false;
                    break;
                case SDL_MOUSEMOTION:
                    mouseDx += e.motion.xrel;
                    mouseDy += e.motion.yrel;
                    break;
                default: break;
            }
        }
        // A quit event skips the rest of the pass; a frame still held back is presented after the
        // loop.
        if (!running) break;

        // Taken after the events, and the base for `dt`, the cap's deadline and the busy time.
        // Event handling therefore counts in `dt` but not in the busy time.
        const auto now = Clock::now();
        const double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        // Zero means no sample yet, so the first is taken whole. After that a new sample weighs 5
        // %, and `dt` in seconds times 50 is that share in milliseconds: an average of 16 and a
        // frame of 0.020 s give 15.2 + 1.0 = 16.2 ms.
        tools.frameMsAverage = tools.frameMsAverage == 0 ? dt * 1000 : tools.frameMsAverage * 0.95 + dt * 50;

        int w = 0, h = 0;
        context->drawableSize(w, h);
        const bool minimised = SDL_GetWindowFlags(context->window()) & SDL_WINDOW_MINIMIZED;
        // A minimised or empty window leaves Screen at its last real size, while the render target
        // below gets 0 by 0.
        if (!minimised && w > 0 && h > 0) {
            Screen::width = w;
            Screen::height = h;
        }
        system->setTarget(minimised ? 0 : w, minimised ? 0 : h, 0);

        if (tools.freeLook) {
            tools.camera.update(readFreeLook(tools, mouseDx, mouseDy), float(dt));
            renderer.viewOverride = tools.camera.view();
        } else {
            renderer.viewOverride.reset();
        }
        renderer.timePasses = tools.readout;
        if (tools.readout) {
            // This runs before app.frame, so the figures are those of an earlier frame. The pass
            // averages start at zero and climb: a steady 2 ms shows as 0.1 after one frame and
            // 0.195 after two.
            const RenderStats& s = renderer.stats();
            for (size_t i = 0; i < s.passMs.size(); ++i)
                tools.passMsAverage[i] = tools.passMsAverage[i] * 0.95 + s.passMs[i] * 0.05;
            const auto& p = tools.passMsAverage;
            // snprintf cuts the text to this size if it grows longer. The labels are matched to
            // the averages by index, so they must change with the order of RenderPass.
            char text[256];
            std::snprintf(text, sizeof text,
                          "%.1f fps  busy %.2f ms (%.0f fps uncapped)  draws %d  tris %ld  culled %d\nms: shadow %.2f "
                          "opaque %.2f sky %.2f transparent %.2f ui %.2f",
                          tools.frameMsAverage > 0 ? 1000.0 / tools.frameMsAverage : 0.0, tools.busyMsAverage,
                          tools.busyMsAverage > 0 ? 1000.0 / tools.busyMsAverage : 0.0, s.drawCalls, s.triangles,
                          s.culled, p[0], p[1], p[2], p[3], p[4]);
            renderer.debugText = text;
        } else {
            renderer.debugText.clear();
        }

        SdlInput::applyDeviceSettings();
        // The game's own rate, held under the player's cap (the window option) when both are set.
        const int game = Device::targetFrameRate(), cap = options.targetFrameRate;
        // Zero or less means unset: game 60 with cap 30 gives 30, game 60 alone gives 60, and
        // neither gives 0, which is uncapped.
        const int fps = game > 0 ? (cap > 0 ? std::min(game, cap) : game) : cap;
        // The first frame counts as one target frame long, so nothing jumps at start-up.
        const double target = fps > 0 ? 1.0 / fps : 1.0 / 60;
        app.frame(frame == 0 ? target : dt);
        ++frame;
        // `frame` is already counted up here, so `frames` = 3 ends with the third frame; 0 sets no
        // limit.
        const bool last_frame = options.frames > 0 && frame >= options.frames;
        if (last_frame && !options.screenshot.empty()) {
            // The shot is taken before this frame's swap. A failure ends the run with 1 and leaves
            // the window's place unsaved.
            if (!takeScreenshot(app, options.screenshot, w, h)) {
                system->stop();
                SdlInput::shutdown();
                return 1;
            }
        }
        // A frame that drew nothing into the window (minimised) presents the one held back.
        if (renderer.beforeTarget) std::exchange(renderer.beforeTarget, nullptr)();
        // The deadline counts from the start of the frame, so the work done is part of it: at 60
        // fps, 6 ms of work leaves about 10.7 ms to sleep.
        const auto due = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(target));
        const bool early = fps > 0 && Clock::now() < due;
        // The last frame is swapped here in any case, since no later frame would present it.
        if (early || last_frame) {
            context->swap();
        } else {
            // Behind the cap or uncapped: the frame is presented by the next one, right before it
            // draws into the window, so the next frame's update and its shadow map are worked out
            // while the driver still fills this one. A frame that waits for its cap is presented
            // before the wait, so waiting adds no delay to what the player sees.
            renderer.flush();
            // The hook refers to the local `context`, so it must be used up before this function
            // returns.
            renderer.beforeTarget = [&context] { context->swap(); };
        }
        // A swap held back runs during a later frame and counts in that frame's busy time.
        const double busyMs = std::chrono::duration<double, std::milli>(Clock::now() - now).count();
        tools.busyMsAverage = tools.busyMsAverage == 0 ? busyMs : tools.busyMsAverage * 0.95 + busyMs * 0.05;
        if (last_frame) break;

        if (early) std::this_thread::sleep_until(due);
    }
    // Presents a frame still held when the loop ended. The exchange empties the hook before
    // running it, so the same frame is not swapped twice.
    if (renderer.beforeTarget) std::exchange(renderer.beforeTarget, nullptr)();
    if (options.rememberSettings) place.save(context->fullscreen());
    system->setTarget(0, 0);
    // The renderer stops while `context` is still alive; the context itself goes only when the
    // function returns.
    system->stop();
    SdlInput::shutdown();
    return 0;
}

}  // namespace engine
