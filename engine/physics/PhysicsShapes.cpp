// Bullet shapes from collider components. Scale is baked in when the shape is built.
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/HeightfieldCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

namespace {
float maxAbs(const Vec3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }
}  // namespace

// Builds the Bullet shape for c into cs and returns false, with cs.shape left null, when the
// collider cannot be built. cs.owner must be set beforehand, because the heightfield branch reads
// it. onDynamicBody matters to triangle meshes alone; attachCollider passes false for triggers.
bool buildShape(Collider& c, ColliderState& cs, bool onDynamicBody) {
    // The shape goes before the mesh array and the buffers, since it points into them.
    cs.shape.reset();
    cs.mesh.reset();
    cs.vertexData.clear();
    cs.indexData.clear();
    // The offset stays unscaled here: colliderWorld adds it to the collider's centre and then
    // applies the scale.
    cs.shapeOffset = Vec3(0.0f);
    // A mirrored object has negative scale; extents and radii need the magnitude.
    const Vec3 scale = glm::abs(c.transform().lossyScale());

    if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
        cs.shapeOffset = box->meshCentre();
        // Half extents: size 2 at scale 3 gives 3. The floor keeps a flat box from having zero
        // thickness.
        const Vec3 half = glm::max(glm::abs(box->size()) * scale * 0.5f, Vec3(1e-4f));
        cs.shape = std::make_unique<btBoxShape>(toBt(half));
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(&c)) {
        // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 2, 3) becomes
        // 1.5.
        cs.shape = std::make_unique<btSphereShape>(std::max(sphere->radius() * maxAbs(scale), 1e-4f));
    } else if (auto* cap = dynamic_cast<CapsuleCollider*>(&c)) {
        const int axis = cap->direction();
        const float axial = scale[axis];
        // The two axes across the capsule; for axis 1 these are 2 and 0.
        const float radial = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
        const float r = std::max(cap->radius() * radial, 1e-4f);
        // Height runs from tip to tip, while Bullet wants the distance between the cap centres.
        // Height 2 with radius 0.5 leaves 1; height 0.8 would leave -0.2, so it becomes 0 and the
        // capsule is a sphere 1 across.
        const float cylinder = std::max(cap->height() * axial - 2.0f * r, 0.0f);
        if (axis == 0) cs.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
        else if (axis == 2) cs.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
        else cs.shape = std::make_unique<btCapsuleShape>(r, cylinder);
    } else if (auto* meshC = dynamic_cast<MeshCollider*>(&c)) {
        if (onDynamicBody) {
            log::warning("MeshCollider on '{}': a triangle mesh cannot be simulated on a non-kinematic body",
                         c.object().name);
            return false;
        }
        const auto& v = meshC->vertices();
        const auto& idx = meshC->indices();
        if (v.empty() || idx.size() < 3) return false;
        cs.vertexData.reserve(v.size() * 3);
        for (const Vec3& p : v) {
            const Vec3 s = p * scale;
            cs.vertexData.insert(cs.vertexData.end(), {s.x, s.y, s.z});
        }
        // Leftover indices are dropped: 8 indices make 2 triangles and the last 2 are ignored.
        const size_t triangles = idx.size() / 3;
        for (size_t i = 0; i < triangles * 3; ++i) {
            if (idx[i] >= v.size()) {
                log::error("MeshCollider on '{}': index {} out of range", c.object().name, idx[i]);
                return false;
            }
            cs.indexData.push_back(static_cast<int>(idx[i]));
        }
        // Bullet keeps these pointers and does not copy the data, so they are taken only once both
        // vectors are full. Growing or clearing either one while the shape lives would leave it
        // reading freed memory.
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(triangles);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(cs.indexData.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = static_cast<int>(v.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(cs.vertexData.data());
        part.m_vertexStride = 3 * sizeof(float);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        auto array = std::make_unique<btTriangleIndexVertexArray>();
        array->addIndexedMesh(part, PHY_INTEGER);
        cs.shape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true);
        // The shape holds a plain pointer to the array, so cs must own it for as long as the
        // shape. Moving the unique_ptr does not change the array's address.
        cs.mesh = std::move(array);
    } else if (auto* hf = dynamic_cast<HeightfieldCollider*>(&c)) {
        // Any owner rules terrain out, a kinematic body included, and triggers are no exception.
        if (cs.owner) {
            log::warning("HeightfieldCollider on '{}': terrain is static only", c.object().name);
            return false;
        }
        const int nx = hf->samplesX(), nz = hf->samplesZ();
        // The cast makes the product size_t, so large grids do not overflow int. Samples beyond nx
        // * nz are ignored.
        if (nx < 2 || nz < 2 || hf->heights().size() < static_cast<size_t>(nx) * nz) return false;
        cs.vertexData.assign(hf->heights().begin(), hf->heights().begin() + static_cast<long>(nx) * nz);
        const auto [lo, hi] = std::minmax_element(cs.vertexData.begin(), cs.vertexData.end());
        const float minH = *lo, maxH = *hi;
        auto shape = std::make_unique<btHeightfieldTerrainShape>(nx, nz, cs.vertexData.data(), minH, maxH, 1, false);
        // Samples lie one unit apart in Bullet, so x and z carry the cell size as well as the
        // object's scale, while heights take scale.y alone.
        shape->setLocalScaling(btVector3(hf->cellSize() * scale.x, scale.y, hf->cellSize() * scale.z));
        // Bullet centres a heightfield on its bounds; ours starts at the object's origin.
        cs.shapeOffset = Vec3((nx - 1) * hf->cellSize() * 0.5f, (minH + maxH) * 0.5f, (nz - 1) * hf->cellSize() * 0.5f);
        cs.shape = std::move(shape);
    } else {
        return false;
    }
    cs.shape->setUserPointer(&cs);
    return true;
}

// Weight of a collider when rebuildCompound shares out mass and finds the centre of mass, so only
// the ratios between shapes matter there.
float shapeVolume(const ColliderState& cs) {
    const btCollisionShape* s = cs.shape.get();
    if (!s) return 0;
    switch (s->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const btVector3 h = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
            return float(8 * h.x() * h.y() * h.z());
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            const float r = float(static_cast<const btSphereShape*>(s)->getRadius());
            return 4.0f / 3.0f * math::kPi * r * r * r;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* c = static_cast<const btCapsuleShape*>(s);
            // Height here is the cylinder alone; the two caps add up to one full sphere.
            const float r = float(c->getRadius()), h = float(2 * c->getHalfHeight());
            return math::kPi * r * r * h + 4.0f / 3.0f * math::kPi * r * r * r;
        }
        default: {
            // Other shapes count as their bounding box, which overstates a hollow or sloping mesh.
            btVector3 mn, mx;
            s->getAabb(btTransform::getIdentity(), mn, mx);
            const btVector3 d = mx - mn;
            return float(d.x() * d.y() * d.z());
        }
    }
}

// Moments about the shape's own origin; rebuildCompound adds the parallel axis term. Triangle
// meshes and heightfields are not convex and give zero, so they contribute only through that term.
Vec3 shapeInertia(const ColliderState& cs, float mass) {
    if (!cs.shape || mass <= 0 || !cs.shape->isConvex()) return Vec3(0.0f);
    btVector3 inertia(0, 0, 0);
    cs.shape->calculateLocalInertia(mass, inertia);
    return toVec(inertia);
}

}  // namespace engine
