#pragma once
// What a collision callback receives. Filled by the physics world after the step; valid only
// during the callback (the pointers are re-checked through handles before each delivery).
#include <cstdint>

#include "engine/math/Math.h"

namespace engine {

class Collider;
class RigidBody;
class SceneObject;

struct ContactPoint {
    Vec3 point{0.0f};      // (m) world position on the other collider's surface
    Vec3 normal{0.0f};     // unit, world; points from the other collider towards this one
    float separation = 0;  // (m) negative while penetrating
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

struct Collision {
    static constexpr int kMaxContacts = 4;  // a Bullet manifold never holds more

    SceneObject* gameObject = nullptr;  // the other object (its body's object, or the collider's)
    Collider* collider = nullptr;       // the other collider
    RigidBody* rigidbody = nullptr;     // the other body, null for a static collider
    Vec3 relativeVelocity{0.0f};        // (m/s) other body's velocity minus this one's at first touch
    ContactPoint contacts[kMaxContacts];
    int contactCount = 0;

    const ContactPoint& getContact(int i) const { return contacts[i]; }
};

}  // namespace engine
