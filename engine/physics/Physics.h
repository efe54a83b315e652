#pragma once
// Scene queries and global physics settings: ray casts, gravity and the layer collision matrix.
// Queries run against the active scene's physics world (see PhysicsWorld for a given scene).
#include <cstdint>
#include <limits>

#include "engine/math/Math.h"

namespace engine {

class Collider;
class RigidBody;
class SceneObject;

struct RaycastHit {
    Vec3 point{0.0f};    // (m) world
    Vec3 normal{0.0f};   // unit, world, facing the ray's origin
    float distance = 0;  // (m) from the ray's origin
    Collider* collider = nullptr;
    RigidBody* rigidbody() const;  // the collider's body, null when it is static
};

namespace layers {
constexpr int kCount = 32;
constexpr uint32_t kDefault = 0;
constexpr uint32_t kIgnoreRaycast = 2;  // objects on this layer are never hit by ray casts
constexpr uint32_t kAllLayers = 0xffffffffu;
constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycast);
}  // namespace layers

class Physics {
public:
    // Nearest non-trigger hit along `direction` (normalised inside) within maxDistance (m).
    // `ignore`: a body whose colliders the ray passes through (a vehicle casting from inside itself).
    static bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        uint32_t layerMask = layers::kDefaultRaycastLayers, const RigidBody* ignore = nullptr);
    static bool raycast(const Vec3& origin, const Vec3& direction,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        uint32_t layerMask = layers::kDefaultRaycastLayers);

    // (m/s²) applied to every non-kinematic body that uses gravity; read by every world each step.
    static Vec3 gravity();
    static void setGravity(const Vec3& g);

    // The collision matrix: by default every layer collides with every layer. Symmetric.
    // Trigger overlaps obey it too. Changes take effect on the next step.
    static void ignoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool getIgnoreLayerCollision(int layerA, int layerB);
    static bool layersCollide(int layerA, int layerB) { return !getIgnoreLayerCollision(layerA, layerB); }
    static void resetCollisionMatrix();  // everything collides again (tests)
};

}  // namespace engine
