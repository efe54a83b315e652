#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A box. Content may leave out its size: the box then has the bounding box of the object's
// MeshFilter (its size and centre), so a crate's extents are written once, on the mesh. Without a
// mesh an unsized box is 1 m on each side.
class BoxCollider : public Collider {
public:
    ENGINE_TYPE(BoxCollider)
    Vec3 size() const;  // (m) full extents in the object's local space, before scale
    void setSize(const Vec3& s) {
        size_ = s;
        sizeSet_ = true;
        markShapeDirty();
    }
    bool hasSize() const { return sizeSet_; }
    // (m) object-local centre of the mesh's box for an unsized box (before `center`), else 0.
    Vec3 meshCentre() const;

    template <class V> void reflect(V& v) {
        reflectCollider(v);
        v.property("size", &BoxCollider::size, &BoxCollider::setSize);
    }

private:
    bool meshBox(Vec3& size, Vec3& centre) const;  // false without a mesh (or an empty one)

    Vec3 size_{1.0f};  // (m)
    bool sizeSet_ = false;
};

}  // namespace engine
