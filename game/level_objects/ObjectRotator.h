#pragma once
// Sweeps one local Euler angle of its object at a set speed in scaled time, keeping the other two
// as they were at start. The swept angle starts from 0, not from its authored value.
#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"
#include "engine/math/Math.h"

namespace game {

class ObjectRotator : public engine::Behaviour {
public:
    ENGINE_TYPE(ObjectRotator)

    enum class Axis { X = 0, Y = 1, Z = 2 };
    ENGINE_NESTED_ENUM(Axis, X, Y, Z)

    Axis RotateAxis = Axis::Y;
    float RotarSpeed = 0;  // (degrees/s, scaled)

    // ---- run time ----
    float rotateDegree = 0;                // (degrees) the swept angle, kept in (-360, 360)
    engine::Vec3 OriginalRotate{0.0f};     // (degrees) local Euler angles at start

    void start() override;
    void update() override;

    template <class V> void reflect(V& v) {
        v.field("RotateAxis", RotateAxis);
        v.field("RotarSpeed", RotarSpeed);
        v.field("rotateDegree", rotateDegree);
    }
};

}  // namespace game
