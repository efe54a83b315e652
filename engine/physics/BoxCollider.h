#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
public:
    ENGINE_TYPE(BoxCollider)
    Vec3 size() const { return size_; }  // (m) full extents in the object's local space, before scale
    void setSize(const Vec3& s) { size_ = s; markShapeDirty(); }

    template <class V>
    void reflect(V& v) {
        reflectCollider(v);
        v.field("size", size_);
    }

private:
    Vec3 size_{1.0f};  // (m)
};

}  // namespace engine
