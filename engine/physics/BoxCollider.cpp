/*
 * Takes the box's size and centre from the vertices of a MeshFilter's mesh until a size is set.
 * The mesh is built anew on each such query.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/core/SceneObject.h"
#include "engine/render/MeshFilter.h"

namespace engine {

bool BoxCollider::meshBox(Vec3& size, Vec3& centre) const {
    const auto* mesh = getComponent<MeshFilter>();
    if (!mesh) return false;
    const MeshData data = mesh->build();
    if (data.positions.empty()) return false;
    // Starting from a vertex, not zero, keeps the origin out: x from 2 to 4 gives size 2, centre
    // 3.
    Vec3 lo = data.positions[0], hi = data.positions[0];
    for (const Vec3& p : data.positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    size = hi - lo;
    centre = (lo + hi) * 0.5f;
    return true;
}

Vec3 BoxCollider::size() const {
    Vec3 size, centre;
    if (!sizeSet_ && meshBox(size, centre)) return size;
    return size_;
}

Vec3 BoxCollider::meshCentre() const {
    Vec3 size, centre;
    if (!sizeSet_ && meshBox(size, centre)) return centre;
    return Vec3(0.0f);
}

}  // namespace engine
