#pragma once
// Base of every collision shape component. A collider belongs to the nearest RigidBody on its
// object or up the hierarchy; without one it is static. A disabled collider, or one on an
// inactive object, takes no part in the simulation, queries or events.
//
// Shape parameters changed at run time take effect at the next physics step.
#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/math/Math.h"

namespace engine {

class RigidBody;
class PhysicsWorld;
struct ColliderState;

class Collider : public Behaviour {
public:
    ENGINE_TYPE(Collider)
    ~Collider() override;

    // (m) centre of the shape in the object's local space.
    Vec3 center() const { return center_; }
    void setCenter(const Vec3& c) {
        center_ = c;
        markShapeDirty();
    }
    // A trigger reports overlaps (onTriggerEnter / onTriggerExit) instead of pushing.
    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool t) {
        isTrigger_ = t;
        markShapeDirty();
    }
    // Contact friction coefficient of this surface for Bullet contacts (tyre grip comes from the
    // wheel's friction curves, not from this).
    float friction() const { return friction_; }
    void setFriction(float f) {
        friction_ = f;
        markShapeDirty();
    }
    float bounciness() const { return bounciness_; }  // (0 .. 1)
    void setBounciness(float b) {
        bounciness_ = b;
        markShapeDirty();
    }

    RigidBody* attachedRigidbody() const;
    // World-space axis-aligned bounds; empty (min > max) while the collider is not in a world.
    void bounds(Vec3& min, Vec3& max) const;

    // --- engine side ---
    ColliderState* state() const { return state_; }
    void markShapeDirty();
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    template <class V> void reflectCollider(V& v) {
        v.field("center", center_);
        v.field("isTrigger", isTrigger_);
        v.field("friction", friction_);
        v.field("bounciness", bounciness_);
    }

protected:
    Collider() = default;

private:
    friend class PhysicsWorld;
    Vec3 center_{0.0f};  // (m) local
    bool isTrigger_ = false;
    float friction_ = 0.6f;
    float bounciness_ = 0.0f;
    ColliderState* state_ = nullptr;  // owned by the world
    PhysicsWorld* world_ = nullptr;
};

}  // namespace engine
