#include "game/level_objects/ObjectRotator.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace game {

void ObjectRotator::start() { OriginalRotate = transform().localEulerAngles(); }

void ObjectRotator::update() {
    // fmod keeps the dividend's sign, so a negative speed sweeps through (-360, 0].
    rotateDegree = std::fmod(rotateDegree + RotarSpeed * engine::Time::deltaTime, 360.0f);
    engine::Vec3 angles = OriginalRotate;
    angles[static_cast<int>(RotateAxis)] = rotateDegree;
    transform().setLocalEulerAngles(angles);
}

}  // namespace game
