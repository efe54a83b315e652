/*
 * Logs a probe's text and places a copy of its prefab below the probe's own transform.
 */
#include "tests/support/Probe.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {

void Probe::Say(const std::string& text) const { log::info("{}", text); }

void Probe::Spawn() {
    // Without a copy there is nothing to rename, so the call ends quietly.
    if (SceneObject* copy = spawn.instantiate(&transform())) copy->name = spawn.rootName() + "(Clone)";
}

}  // namespace engine
