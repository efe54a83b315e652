#include "game/level_objects/EnableDisableHelpers.h"

#include "engine/core/SceneObject.h"

namespace game {

void EnableDisableHelpers::onDisable() {
    // A scene being torn down disables everything on its way out; calls into it then would reach
    // objects that are going too.
    if (object().destroyed()) return;
    engine::invokeAll(onDisableCalls);
}

}  // namespace game
