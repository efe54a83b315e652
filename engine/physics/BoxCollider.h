#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A box. Content may leave out its size: the box then takes the bounding box of the object's
// MeshFilter (size and centre) when its shape is first built, so a crate's extents are written
// once, on the mesh. Without a mesh an unsized box is 1 m on each side.
class BoxCollider : public Collider {
public:
    ENGINE_TYPE(BoxCollider)
    Vec3 size() const { return size_; }  // (m) full extents in the object's local space, before scale
    void setSize(const Vec3& s) {
        size_ = s;
        sizeSet_ = true;
        markShapeDirty();
    }
    bool hasSize() const { return sizeSet_; }
    // The mesh's box, taken while the shape is built (it does not mark the shape dirty again).
    void takeMeshBox(const Vec3& size, const Vec3& centre) {
        size_ = size;
        meshCentre_ = centre;
    }
    Vec3 meshCentre() const { return sizeSet_ ? Vec3(0.0f) : meshCentre_; }  // (m) object-local

    template <class V>
    void reflect(V& v) {
        reflectCollider(v);
        v.property("size", &BoxCollider::size, &BoxCollider::setSize);
    }

private:
    Vec3 size_{1.0f};        // (m)
    Vec3 meshCentre_{0.0f};  // (m) centre of the mesh's box, for an unsized box
    bool sizeSet_ = false;
};

}  // namespace engine
