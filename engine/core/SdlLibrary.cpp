// SDL2, opened when a window, a gamepad or a surface is first wanted instead of linked. Debian's
// SDL2 links the X11, Wayland, PulseAudio, ALSA, libsndfile and systemd client libraries, some
// forty in all: relocating them took most of a headless run's start-up, and a scenario, `inspect`
// or `format` run never opens SDL at all.
//
// The functions the engine, its tests and benchmarks call are defined here under SDL's own names,
// so callers keep using SDL's header as they would with the linked library. Each resolves its
// target once, on its first call. The header's declarations check every signature below: a
// definition that differs from SDL's does not compile. Calling an SDL function that is not listed
// is a link error naming it; add a line for it.
//
// Without the library, the subsystem start fails and SDL_GetError() tells why, as it would for any
// other reason SDL could not start; the other functions return 0 or null and do nothing.
#include <SDL.h>

#include <string>

#include "engine/core/SharedLibrary.h"

namespace engine {
namespace {

constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

SharedLibrary& sdlLibrary() {
    static SharedLibrary library = SharedLibrary::open(kSdlLibrary);
    return library;
}

template <class F> F* sdlFunction(const char* name) {
    F* fn = nullptr;
    sdlLibrary().bind(name, fn);
    return fn;
}

}  // namespace
}  // namespace engine

// `ret{}` is the answer without the library: 0, null, SDL_FALSE, or nothing for void.
#define MOTOSTUNT_SDL(ret, name, params, args)                                      \
    extern "C" ret SDLCALL name params {                                            \
        static const auto fn = engine::sdlFunction<decltype(::name)>(#name);        \
        using Result = ret;                                                         \
        if (!fn) return Result();                                                   \
        return fn args;                                                             \
    }

extern "C" const char* SDLCALL SDL_GetError(void) {
    static const auto fn = engine::sdlFunction<decltype(::SDL_GetError)>("SDL_GetError");
    if (!fn) return engine::sdlLibrary().error().c_str();
    return fn();
}

extern "C" int SDLCALL SDL_InitSubSystem(Uint32 flags) {
    static const auto fn = engine::sdlFunction<decltype(::SDL_InitSubSystem)>("SDL_InitSubSystem");
    if (!fn) return -1;
    return fn(flags);
}

// clang-format off
MOTOSTUNT_SDL(Uint32, SDL_WasInit, (Uint32 flags), (flags))
MOTOSTUNT_SDL(void, SDL_QuitSubSystem, (Uint32 flags), (flags))
MOTOSTUNT_SDL(int, SDL_PollEvent, (SDL_Event* event), (event))
MOTOSTUNT_SDL(void, SDL_PumpEvents, (void), ())
MOTOSTUNT_SDL(const Uint8*, SDL_GetKeyboardState, (int* numkeys), (numkeys))
MOTOSTUNT_SDL(void, SDL_DisableScreenSaver, (void), ())
MOTOSTUNT_SDL(void, SDL_EnableScreenSaver, (void), ())

// Video and windows
MOTOSTUNT_SDL(const char*, SDL_GetCurrentVideoDriver, (void), ())
MOTOSTUNT_SDL(int, SDL_GetNumVideoDisplays, (void), ())
MOTOSTUNT_SDL(int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect))
MOTOSTUNT_SDL(SDL_DisplayOrientation, SDL_GetDisplayOrientation, (int displayIndex), (displayIndex))
MOTOSTUNT_SDL(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags), (title, x, y, w, h, flags))
MOTOSTUNT_SDL(void, SDL_DestroyWindow, (SDL_Window* window), (window))
MOTOSTUNT_SDL(SDL_Window*, SDL_GetWindowFromID, (Uint32 id), (id))
MOTOSTUNT_SDL(Uint32, SDL_GetWindowFlags, (SDL_Window* window), (window))
MOTOSTUNT_SDL(int, SDL_GetWindowDisplayIndex, (SDL_Window* window), (window))
MOTOSTUNT_SDL(void, SDL_GetWindowPosition, (SDL_Window* window, int* x, int* y), (window, x, y))
MOTOSTUNT_SDL(void, SDL_SetWindowPosition, (SDL_Window* window, int x, int y), (window, x, y))
MOTOSTUNT_SDL(void, SDL_GetWindowSize, (SDL_Window* window, int* w, int* h), (window, w, h))
MOTOSTUNT_SDL(void, SDL_SetWindowSize, (SDL_Window* window, int w, int h), (window, w, h))
MOTOSTUNT_SDL(int, SDL_SetWindowFullscreen, (SDL_Window* window, Uint32 flags), (window, flags))
MOTOSTUNT_SDL(void, SDL_SetWindowIcon, (SDL_Window* window, SDL_Surface* icon), (window, icon))
MOTOSTUNT_SDL(SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom, (void* pixels, int width, int height, int depth, int pitch, Uint32 format), (pixels, width, height, depth, pitch, format))
MOTOSTUNT_SDL(void, SDL_FreeSurface, (SDL_Surface* surface), (surface))

// OpenGL
MOTOSTUNT_SDL(int, SDL_GL_SetAttribute, (SDL_GLattr attr, int value), (attr, value))
MOTOSTUNT_SDL(SDL_GLContext, SDL_GL_CreateContext, (SDL_Window* window), (window))
MOTOSTUNT_SDL(void, SDL_GL_DeleteContext, (SDL_GLContext context), (context))
MOTOSTUNT_SDL(int, SDL_GL_MakeCurrent, (SDL_Window* window, SDL_GLContext context), (window, context))
MOTOSTUNT_SDL(int, SDL_GL_SetSwapInterval, (int interval), (interval))
MOTOSTUNT_SDL(void, SDL_GL_SwapWindow, (SDL_Window* window), (window))
MOTOSTUNT_SDL(void, SDL_GL_GetDrawableSize, (SDL_Window* window, int* w, int* h), (window, w, h))

// Game controllers and joysticks
MOTOSTUNT_SDL(SDL_RWops*, SDL_RWFromFile, (const char* file, const char* mode), (file, mode))
MOTOSTUNT_SDL(int, SDL_GameControllerAddMappingsFromRW, (SDL_RWops* rw, int freerw), (rw, freerw))
MOTOSTUNT_SDL(int, SDL_NumJoysticks, (void), ())
MOTOSTUNT_SDL(SDL_bool, SDL_IsGameController, (int joystick_index), (joystick_index))
MOTOSTUNT_SDL(SDL_GameController*, SDL_GameControllerOpen, (int joystick_index), (joystick_index))
MOTOSTUNT_SDL(void, SDL_GameControllerClose, (SDL_GameController* gamecontroller), (gamecontroller))
MOTOSTUNT_SDL(const char*, SDL_GameControllerName, (SDL_GameController* gamecontroller), (gamecontroller))
MOTOSTUNT_SDL(SDL_Joystick*, SDL_GameControllerGetJoystick, (SDL_GameController* gamecontroller), (gamecontroller))
MOTOSTUNT_SDL(const char*, SDL_GameControllerGetStringForAxis, (SDL_GameControllerAxis axis), (axis))
MOTOSTUNT_SDL(const char*, SDL_GameControllerGetStringForButton, (SDL_GameControllerButton button), (button))
MOTOSTUNT_SDL(int, SDL_GameControllerRumble, (SDL_GameController* gamecontroller, Uint16 low_frequency_rumble, Uint16 high_frequency_rumble, Uint32 duration_ms), (gamecontroller, low_frequency_rumble, high_frequency_rumble, duration_ms))
MOTOSTUNT_SDL(SDL_JoystickID, SDL_JoystickInstanceID, (SDL_Joystick* joystick), (joystick))
MOTOSTUNT_SDL(SDL_JoystickID, SDL_JoystickGetDeviceInstanceID, (int device_index), (device_index))
MOTOSTUNT_SDL(SDL_Joystick*, SDL_JoystickFromInstanceID, (SDL_JoystickID instance_id), (instance_id))
MOTOSTUNT_SDL(void, SDL_JoystickUpdate, (void), ())
// Virtual joysticks stand in for gamepads in the input tests.
MOTOSTUNT_SDL(int, SDL_JoystickAttachVirtual, (SDL_JoystickType type, int naxes, int nbuttons, int nhats), (type, naxes, nbuttons, nhats))
MOTOSTUNT_SDL(int, SDL_JoystickDetachVirtual, (int device_index), (device_index))
MOTOSTUNT_SDL(int, SDL_JoystickSetVirtualAxis, (SDL_Joystick* joystick, int axis, Sint16 value), (joystick, axis, value))
MOTOSTUNT_SDL(int, SDL_JoystickSetVirtualButton, (SDL_Joystick* joystick, int button, Uint8 value), (joystick, button, value))

// Sensors
MOTOSTUNT_SDL(int, SDL_NumSensors, (void), ())
MOTOSTUNT_SDL(SDL_SensorType, SDL_SensorGetDeviceType, (int device_index), (device_index))
MOTOSTUNT_SDL(const char*, SDL_SensorGetDeviceName, (int device_index), (device_index))
MOTOSTUNT_SDL(SDL_Sensor*, SDL_SensorOpen, (int device_index), (device_index))
MOTOSTUNT_SDL(SDL_SensorID, SDL_SensorGetInstanceID, (SDL_Sensor* sensor), (sensor))
MOTOSTUNT_SDL(void, SDL_SensorClose, (SDL_Sensor* sensor), (sensor))
// clang-format on
