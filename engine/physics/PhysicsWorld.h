#pragma once
// One Bullet dynamics world per scene. Components join the world of their object's scene when
// they become active-and-enabled and leave when they stop; the world owns the Bullet objects.
//
// Order inside step(dt): teleports and settings from the components, wheels (on the
// velocities, before Bullet moves anything), Bullet's single step, drag, poses back to the objects, wheel outputs, then
// the trigger and collision events (dispatchEvents), so callbacks see the finished step.
#include <cstdint>
#include <memory>

#include "engine/math/Math.h"
#include "engine/physics/Physics.h"

namespace engine {

class Scene;
class RigidBody;
class Collider;
class WheelCollider;
class Joint;

class PhysicsWorld {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;

    // The world of a scene, created on first use when `create` is set.
    static PhysicsWorld* of(Scene& scene, bool create = true);
    static void destroyFor(Scene& scene);

    Scene& scene() const;

    // One fixed step of dt seconds, then the event dispatch.
    void step(float dt);
    void simulate(float dt);  // the step without the event dispatch
    void dispatchEvents();
    // Writes interpolated poses of interpolating bodies; alpha in [0, 1] between the last two steps.
    void interpolate(float alpha);
    // Puts interpolating bodies' objects back on their simulated pose before a step's fixedUpdate,
    // so game code that reads and rewrites a pose there works from the simulation, not the blend.
    void restoreSimulatedPoses();

    bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                 const RigidBody* ignore) const;

    // --- membership (the components call these) ---
    void add(RigidBody& body);
    void remove(RigidBody& body);
    void add(Collider& collider);
    void remove(Collider& collider);
    void add(WheelCollider& wheel);
    void remove(WheelCollider& wheel);
    void add(Joint& joint);
    void remove(Joint& joint);
    void markShapeDirty(Collider& collider);
    void markBodyDirty(RigidBody& body);

    // --- diagnostics ---
    int bodyCount() const;
    int colliderCount() const;
    int stepCount() const;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
