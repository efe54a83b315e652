#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
public:
    ENGINE_TYPE(SphereCollider)
    float radius() const { return radius_; }  // (m) scaled by the largest axis of the object's scale
    void setRadius(float r) {
        radius_ = r;
        markShapeDirty();
    }

    template <class V> void reflect(V& v) {
        reflectCollider(v);
        v.field("radius", radius_);
    }

private:
    float radius_ = 0.5f;  // (m)
};

}  // namespace engine
