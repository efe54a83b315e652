#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider : public Collider {
public:
    ENGINE_TYPE(CapsuleCollider)
    float radius() const { return radius_; }  // (m)
    void setRadius(float r) {
        radius_ = r;
        markShapeDirty();
    }
    // (m) total length including both caps; a height below 2 × radius gives a sphere.
    float height() const { return height_; }
    void setHeight(float h) {
        height_ = h;
        markShapeDirty();
    }
    // Local axis of the capsule: 0 = x, 1 = y, 2 = z.
    int direction() const { return direction_; }
    void setDirection(int axis) {
        direction_ = axis < 0 || axis > 2 ? 1 : axis;
        markShapeDirty();
    }

    template <class V> void reflect(V& v) {
        reflectCollider(v);
        v.field("radius", radius_);
        v.field("height", height_);
        v.field("direction", direction_);
    }

private:
    float radius_ = 0.5f;  // (m)
    float height_ = 2.0f;  // (m)
    int direction_ = 1;
};

}  // namespace engine
