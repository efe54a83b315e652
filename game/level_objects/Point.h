#pragma once
// A direction arrow on the HUD. Every frame it turns about the screen normal so that it points
// from its own place on screen towards a world object (the active finish point): rotation 0 when
// the target is straight above it on screen, -90 degrees when level to the right.
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"
#include "engine/ui/RectTransform.h"

namespace game {

class Point : public engine::Behaviour {
public:
    ENGINE_TYPE(Point)

    engine::Ref<engine::SceneObject> Target;  // the world object to point at

private:
    engine::RectTransform* rt = nullptr;  // its own rectangle, taken at start

public:
    void start() override;
    void update() override;

    // The arrow's z angle (degrees) for a target projected to `screenPoint` (px, px, depth m) seen
    // from the arrow's rectangle at `rectPosition` (px, px, 0). All three components count, as
    // in the runtime's vector maths; a target behind the camera is not treated specially.
    static float ArrowAngle(const engine::Vec3& screenPoint, const engine::Vec3& rectPosition);
    // The main camera's projection of a world point: x, y in screen pixels (origin bottom-left),
    // z the depth in metres along the camera's view.
    static engine::Vec3 WorldToScreenPoint(const engine::Component& camera, const engine::Vec3& world);

    template <class V> void reflect(V& v) { v.field("Target", Target); }
};

}  // namespace game
