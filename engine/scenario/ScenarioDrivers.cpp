// Default drivers for the modules that are part of this build. Each block switches on when its
// module's header is present, so the runner links without the modules it does not use yet.
#include "engine/core/App.h"
#include "engine/scenario/ScenarioRunner.h"

#if __has_include("engine/input/Input.h")
#include "engine/input/Input.h"
#define MOTOSTUNT_HAVE_INPUT 1
#endif
#if __has_include("engine/ui/UiSystem.h")
#include "engine/ui/UiSystem.h"
#define MOTOSTUNT_HAVE_UI 1
#endif
#if __has_include("engine/core/Device.h")
#include "engine/core/Device.h"
#define MOTOSTUNT_HAVE_DEVICE 1
#endif

namespace engine {

void installDefaultScenarioDrivers() {
    [[maybe_unused]] ScenarioDrivers& d = scenarioDrivers();
#ifdef MOTOSTUNT_HAVE_INPUT
    d.pressKey = [](const std::string& k) { Input::pressKey(k); };
    d.releaseKey = [](const std::string& k) { Input::releaseKey(k); };
    d.forceAxis = [](const std::string& a, std::optional<float> v) { Input::forceAxis(a, v); };
    d.setAcceleration = [](Vec3 g) { Input::setAcceleration(g); };
#endif
#ifdef MOTOSTUNT_HAVE_UI
    auto ui = []() -> UiSystem* {
        App* app = App::currentOrNull();
        return app ? app->system<UiSystem>() : nullptr;
    };
    d.pointerDown = [ui](int id, Vec2 p) { if (UiSystem* s = ui()) s->pointerDown(id, p); };
    d.pointerMove = [ui](int id, Vec2 p) { if (UiSystem* s = ui()) s->pointerMove(id, p); };
    d.pointerUp = [ui](int id, Vec2 p) { if (UiSystem* s = ui()) s->pointerUp(id, p); };
    d.tap = [ui](SceneObject& o) -> std::string {
        UiSystem* s = ui();
        return s ? s->tap(o) : std::string("no UI system in this app");
    };
#endif
#ifdef MOTOSTUNT_HAVE_DEVICE
    d.setMemoryMB = [](int mb) { Device::overrideMemoryMB(mb); };
#endif
}

}  // namespace engine
