#include "game/level_objects/EnableDisableHelpers.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace game {

void EnableDisableHelpers::onEnable() { run(onEnableCalls, "onEnable"); }

void EnableDisableHelpers::onDisable() {
    // A scene being torn down disables everything on its way out; calls into it then would reach
    // objects that are going too.
    if (object().destroyed()) return;
    run(onDisableCalls, "onDisable");
}

void EnableDisableHelpers::run(const std::vector<engine::EventBinding>& calls, const char* list) {
    if (running) {
        engine::log::warning("EnableDisableHelpers on {}: {} switched its own object again while its calls ran; "
                             "not run a second time",
                             object().path(), list);
        return;
    }
    running = true;
    engine::invokeAll(calls);
    running = false;
}

}  // namespace game
