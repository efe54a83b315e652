/*
 * Puts engine-wide settings back to their starting values, then runs the resets that other layers
 * have registered in a shared list.
 */
#include "engine/core/GlobalState.h"

#include <utility>
#include <vector>

#include "engine/audio/AudioListener.h"
#include "engine/core/Device.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderQuality.h"
#include "engine/tween/Tween.h"

namespace engine {

namespace {
// Built on first use, so registering from another file's static initialiser works in any order.
std::vector<std::pair<std::string, std::function<void()>>>& resets() {
    static std::vector<std::pair<std::string, std::function<void()>>> r;
    return r;
}
}  // namespace

void addGlobalReset(std::string name, std::function<void()> reset) {
    for (auto& [n, fn] : resets())
        if (n == name) {
            // Replaced in place, so the entry keeps its position in the running order.
            fn = std::move(reset);
            return;
        }
    resets().emplace_back(std::move(name), std::move(reset));
}

void resetGlobalState() {
    Time::reset();
    Device::reset();
    Input::reset();
    Screen::safeArea = Screen::commandLineSafeArea;
    Physics::setGravity(Vec3(0.0f, -9.81f, 0.0f));
    Physics::resetCollisionMatrix();
    AudioListener::pause = false;
    AudioListener::volume = 1.0f;
    RenderQuality::setOverride(std::nullopt);
    tween::reset();
    // Iterates the live list: a reset must not register a new name, as growth could invalidate the
    // loop.
    for (auto& [name, reset] : resets()) reset();
}

}  // namespace engine
