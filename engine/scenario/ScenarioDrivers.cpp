// Default drivers for the modules that are part of this build. Each block switches on when its
// module's header is present, so the runner links without the modules it does not use yet.
#include "engine/core/App.h"
#include "engine/core/Reflect.h"
#include "engine/scenario/ScenarioRunner.h"

#if __has_include("engine/input/Input.h")
#include "engine/input/Bindings.h"
#include "engine/input/Input.h"
// The blocks below test this macro rather than the header. It also decides the pointer route: with
// it pointers go to Input, without it straight to the UI system.
#define MOTOSTUNT_HAVE_INPUT 1
#endif
#if __has_include("engine/ui/UiSystem.h")
#include "engine/ui/LayoutCheck.h"
#include "engine/ui/UiSystem.h"
#define MOTOSTUNT_HAVE_UI 1
#endif
#if __has_include("engine/render/Screenshot.h")
#include "engine/render/Screenshot.h"
#define MOTOSTUNT_HAVE_RENDER 1
#endif
#if __has_include("engine/core/Device.h")
#include "engine/core/Device.h"
#define MOTOSTUNT_HAVE_DEVICE 1
#endif

namespace engine {

#ifdef MOTOSTUNT_HAVE_INPUT
namespace {
// "InputWatch": what the virtual input reports for one key and one axis, for scenario checks:
// {"set": "InputWatch.key", "value": "Space"} then {"expect": "InputWatch.held", "eq": true}.
struct InputWatch {
    // Scenarios write these two to choose what is watched. The getters below ask Input at each
    // read, so a new key counts from the next read on.
    std::string key = "Space";
    std::string axis = "Horizontal";
    bool held() const { return Input::getKey(key); }
    bool down() const { return Input::getKeyDown(key); }
    bool up() const { return Input::getKeyUp(key); }
    float axisValue() const { return Input::getAxis(axis); }
    Vec3 acceleration() const { return Input::acceleration(); }
    template <class V> void reflect(V& v) {
        v.field("key", key);
        v.field("axis", axis);
        // Registered with a getter only, as these are computed from Input and have no storage to
        // write to.
        v.property("held", &InputWatch::held);
        v.property("down", &InputWatch::down);
        v.property("up", &InputWatch::up);
        v.property("axisValue", &InputWatch::axisValue);
        v.property("acceleration", &InputWatch::acceleration);
    }
};
// Static storage, so the registered record outlives the install call.
InputWatch inputWatch;
}  // namespace
#endif

// Fills in the shared driver table. A driver set there earlier is replaced if its module is
// present, so custom ones go in after this call. With no module present nothing uses d, hence
// maybe_unused.
void installDefaultScenarioDrivers() {
    [[maybe_unused]] ScenarioDrivers& d = scenarioDrivers();
#ifdef MOTOSTUNT_HAVE_INPUT
    d.pressKey = [](const std::string& k) { return Input::pressKey(k); };
    d.releaseKey = [](const std::string& k) { return Input::releaseKey(k); };
    d.gamepadButton = [](const std::string& button, bool down) {
        // An unknown button name is turned down before it reaches Input. Known ones go to gamepad
        // 0.
        if (!isGamepadButtonName(button)) return false;
        Input::gamepadButton(0, button, down);
        return true;
    };
    // Pointers go in like a device's: the input system hands them to the UI in pass 1.
    d.pointerDown = [](int id, Vec2 p) { Input::pointerDown(id, p); };
    d.pointerMove = [](int id, Vec2 p) { Input::pointerMove(id, p); };
    d.pointerUp = [](int id, Vec2 p) { Input::pointerUp(id, p); };
    d.forceAxis = [](const std::string& a, std::optional<float> v) { Input::forceAxis(a, v); };
    d.setAcceleration = [](Vec3 g) { Input::setAcceleration(g); };
    registerGlobal("InputWatch", inputWatch);
#endif
#ifdef MOTOSTUNT_HAVE_UI
    // Looks the system up at each use, not at install time, so drivers can be installed before an
    // app exists and follow a change of app. Null when there is no app or it has no UI system.
    auto ui = []() -> UiSystem* {
        App* app = App::currentOrNull();
        return app ? app->system<UiSystem>() : nullptr;
    };
#ifndef MOTOSTUNT_HAVE_INPUT
    // With no UI system the pointer event is dropped without a report, unlike tap below, which
    // returns a message.
    d.pointerDown = [ui](int id, Vec2 p) {
        if (UiSystem* s = ui()) s->pointerDown(id, p);
    };
    d.pointerMove = [ui](int id, Vec2 p) {
        if (UiSystem* s = ui()) s->pointerMove(id, p);
    };
    d.pointerUp = [ui](int id, Vec2 p) {
        if (UiSystem* s = ui()) s->pointerUp(id, p);
    };
#endif
    d.tap = [ui](SceneObject& o) -> std::string {
        UiSystem* s = ui();
        return s ? s->tap(o) : std::string("no UI system in this app");
    };
    d.layoutProblems = [ui]() -> std::vector<std::string> {
        UiSystem* s = ui();
        // A missing UI system counts as a problem, since an empty list would read as a layout
        // without faults.
        return s ? findLayoutProblems(*s) : std::vector<std::string>{"no UI system in this app"};
    };
#endif
#ifdef MOTOSTUNT_HAVE_RENDER
    // The error text is filled on success too ("wrote ..."), so callers must go by the returned
    // bool and not by whether the text is empty.
    d.screenshot = [](const std::filesystem::path& file, std::string& error) {
        App* app = App::currentOrNull();
        if (!app) {
            error = "no app to draw";
            return false;
        }
        if (!takeScreenshot(*app, file)) {
            error = "the screenshot could not be taken (see the log)";
            return false;
        }
        error = "wrote " + file.string();
        return true;
    };
#endif
#ifdef MOTOSTUNT_HAVE_DEVICE
    d.setMemoryMB = [](int mb) { Device::overrideMemoryMB(mb); };
    d.setOnline = [](bool online) {
        // Online is reported as a local network connection, offline as not reachable.
        Device::overrideReachability(online ? NetworkReachability::ReachableViaLocalAreaNetwork
                                            : NetworkReachability::NotReachable);
    };
#endif
}

}  // namespace engine
