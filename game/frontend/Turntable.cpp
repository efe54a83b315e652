/*
 * Premultiplies the local rotation by a small yaw each frame, so it turns about the parent's
 * vertical axis: 20 deg/s over 0.05 s adds 1 degree.
 */
#include "game/frontend/Turntable.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace game {

void Turntable::update() {
    engine::Transform& t = object().transform();
    t.setLocalRotation(engine::math::fromEuler({0.0f, degreesPerSecond * engine::Time::unscaledDeltaTime, 0.0f}) *
                       t.localRotation());
}

}  // namespace game
