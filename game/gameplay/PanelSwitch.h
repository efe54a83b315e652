#pragma once
// Switching an authored scene object on or off. A reference left empty in the scene does nothing,
// so one missing panel cannot stop the rest of a step.
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace game {

inline void setActive(const engine::Ref<engine::SceneObject>& target, bool on) {
    if (engine::SceneObject* o = target.get()) o->setActive(on);
}

inline bool isActive(const engine::Ref<engine::SceneObject>& target) {
    const engine::SceneObject* o = target.get();
    return o && o->activeInHierarchy();
}

}  // namespace game
