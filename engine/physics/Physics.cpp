/*
 * Keeps gravity and the layer matrix as process-wide settings and forwards ray casts to the
 * physics world of the current app's scene. Without an app or a world a ray cast reports a miss
 * and leaves the hit untouched.
 */
#include "engine/physics/Physics.h"

#include <array>

#include "engine/core/App.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
Vec3 gGravity{0.0f, -9.81f, 0.0f};
std::array<uint32_t, layers::kCount> gMatrix = [] {
    std::array<uint32_t, layers::kCount> m{};
    m.fill(layers::kAllLayers);
    return m;
}();

PhysicsWorld* activeWorld() {
    App* app = App::currentOrNull();
    return app ? PhysicsWorld::of(app->scene(), false) : nullptr;
}
}  // namespace

RigidBody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

bool Physics::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                      const RigidBody* ignore) {
    PhysicsWorld* w = activeWorld();
    return w && w->raycast(origin, direction, hit, maxDistance, layerMask, ignore);
}

bool Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask) {
    RaycastHit hit;
    return raycast(origin, direction, hit, maxDistance, layerMask);
}

Vec3 Physics::gravity() { return gGravity; }
void Physics::setGravity(const Vec3& g) { gGravity = g; }

void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || b < 0 || a >= layers::kCount || b >= layers::kCount) return;
    if (ignore) {
        // Both rows change so that a lookup gives the same answer in either order. Ignoring layers
        // 3 and 5 clears bit 5 (0x20) in row 3 and bit 3 (0x08) in row 5.
        gMatrix[a] &= ~(1u << b);
        gMatrix[b] &= ~(1u << a);
    } else {
        gMatrix[a] |= 1u << b;
        gMatrix[b] |= 1u << a;
    }
}

bool Physics::getIgnoreLayerCollision(int a, int b) {
    // A layer outside 0 to 31 counts as not ignored, which also keeps the shift and the index in
    // range.
    if (a < 0 || b < 0 || a >= layers::kCount || b >= layers::kCount) return false;
    return !((gMatrix[a] >> b) & 1u);
}

void Physics::resetCollisionMatrix() { gMatrix.fill(layers::kAllLayers); }

}  // namespace engine
