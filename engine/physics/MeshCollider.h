#pragma once
// A static triangle mesh (level geometry, ramps). On a non-kinematic body it takes no part
// (Bullet cannot simulate concave meshes) and the world logs a warning when it builds it.
#include <cstdint>
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

class MeshCollider : public Collider {
public:
    ENGINE_TYPE(MeshCollider)
    // (m) vertices in the object's local space; three indices per triangle, counter-clockwise
    // seen from the side the surface faces.
    void setMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices);
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }

    template <class V> void reflect(V& v) {
        reflectCollider(v);
        v.field("vertices", vertices_);
        v.field("indices", indices_);
    }

private:
    std::vector<Vec3> vertices_;
    std::vector<uint32_t> indices_;
};

}  // namespace engine
