#pragma once
// A simulated body. Its colliders are the ones on its object and on every child that has no body
// of its own; they form one compound shape.
//
// Pitfalls, stated once here:
// - Bullet keeps a body's origin at its centre of mass, so the compound shape is offset by the
//   centre of mass; moving the centre of mass never moves the object.
// - A principal moment of 0 in setInertiaTensor locks rotation about that axis (inverse inertia 0),
//   which the bike uses to keep forces from rolling it. Rotating the object by hand still works.
// - Setting the object's position or rotation (through its Transform) teleports the body at the
//   next step and keeps its velocity.
// - Forces added during fixedUpdate act on the next step; Force and Acceleration modes are
//   multiplied by the step length, Impulse and VelocityChange act in full at once.
#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/math/Math.h"
#include "engine/physics/ForceMode.h"

namespace engine {

class PhysicsWorld;
struct BodyState;

class RigidBody : public Behaviour {
public:
    ENGINE_TYPE(RigidBody)
    RigidBody();
    ~RigidBody() override;

    // --- settings ---
    float mass() const { return mass_; }  // (kg)
    void setMass(float kg);
    float drag() const { return drag_; }  // (1/s) v *= 1 / (1 + step × drag) each step
    void setDrag(float perSecond) { drag_ = perSecond < 0 ? 0 : perSecond; }
    float angularDrag() const { return angularDrag_; }  // (1/s) likewise for the angular velocity
    void setAngularDrag(float perSecond) { angularDrag_ = perSecond < 0 ? 0 : perSecond; }
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    bool isKinematic() const { return isKinematic_; }  // moved by its transform, still triggers and pushes
    void setIsKinematic(bool on);
    bool interpolation() const { return interpolation_; }  // rendered pose between steps
    void setInterpolation(bool on) { interpolation_ = on; }
    bool freezeRotation() const { return freezeRotation_; }
    void setFreezeRotation(bool on);
    // Sweeps the body between steps so thin, fast parts (a ragdoll's forearm at 90 km/h) cannot
    // pass into other colliders; costs a little per step, so it is off by default.
    bool continuousCollision() const { return continuousCollision_; }
    void setContinuousCollision(bool on);
    // A body that may sleep stops being simulated once it has rested for a while (a ragdoll lying
    // on the ground, a parked car) and wakes when touched, pushed, moved or given a velocity; one
    // on wheels also when a wheel gets a motor torque or its brake or steering changes. Off by
    // default: a bike must answer a tilt or a weight shift at once.
    bool canSleep() const { return canSleep_; }
    void setCanSleep(bool on);

    // (m) local to the object. Computed from the colliders until set; once set it stays fixed.
    Vec3 centerOfMass() const;
    void setCenterOfMass(const Vec3& local);
    void resetCenterOfMass();
    Vec3 worldCenterOfMass() const;
    // (kg·m²) principal moments about the object's local axes. Computed from the colliders until set.
    Vec3 inertiaTensor() const;
    void setInertiaTensor(const Vec3& principalMoments);
    void resetInertiaTensor();

    // --- state (world space) ---
    Vec3 velocity() const;  // (m/s) of the centre of mass
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const;  // (rad/s)
    void setAngularVelocity(const Vec3& w);
    Vec3 pointVelocity(const Vec3& worldPoint) const;  // (m/s)
    Vec3 position() const;  // (m) the simulated pose of the object (not the interpolated one)
    Quat rotation() const;
    // Teleports the body (keeps the velocity) and its object.
    void movePosition(const Vec3& p);
    void moveRotation(const Quat& q);

    // --- forces; accumulated until the next step ---
    void addForce(const Vec3& f, ForceMode mode = ForceMode::Force);
    void addRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
    void addTorque(const Vec3& t, ForceMode mode = ForceMode::Force);  // (N·m) world axes
    void addRelativeTorque(const Vec3& localTorque, ForceMode mode = ForceMode::Force);

    bool isSleeping() const;
    void wakeUp();
    void sleep();

    // Keeps this body and `other` from colliding (both ways), or lets them collide again.
    void ignoreCollisionWith(RigidBody& other, bool ignore = true);
    bool ignoresCollisionWith(const RigidBody& other) const;
    int ignoredBodyCount() const;  // bodies still alive that this one ignores

    // Colliders attached right now (their object or a child without a body of its own).
    void rebuildShape();  // after adding or removing colliders at run time

    template <class V> void reflect(V& v) {
        v.field("mass", mass_);
        v.field("drag", drag_);
        v.field("angularDrag", angularDrag_);
        v.field("useGravity", useGravity_);
        v.field("isKinematic", isKinematic_);
        v.field("interpolation", interpolation_);
        v.field("freezeRotation", freezeRotation_);
        v.field("continuousCollision", continuousCollision_);
        v.field("canSleep", canSleep_);
        // Set from content only when authored: setting either fixes it (no longer computed from the
        // colliders), and a zero moment locks that axis.
        v.property("centerOfMass", &RigidBody::centerOfMass, &RigidBody::setCenterOfMass);
        v.property("inertiaTensor", &RigidBody::inertiaTensor, &RigidBody::setInertiaTensor);
        v.property("velocity", &RigidBody::velocity, &RigidBody::setVelocity);
        v.property("angularVelocity", &RigidBody::angularVelocity, &RigidBody::setAngularVelocity);
        v.property("isSleeping", &RigidBody::isSleeping);
    }

    // --- engine side ---
    BodyState* state() const { return state_; }  // null until the body joined a world

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class PhysicsWorld;
    void forgetIgnoredBodies();
    float mass_ = 1.0f;          // (kg)
    float drag_ = 0.0f;          // (1/s)
    float angularDrag_ = 0.05f;  // (1/s)
    bool useGravity_ = true;
    bool isKinematic_ = false;
    bool interpolation_ = false;
    bool freezeRotation_ = false;
    bool continuousCollision_ = false;
    bool canSleep_ = false;       // read when the body joins a world
    BodyState* state_ = nullptr;  // owned by the world
    PhysicsWorld* world_ = nullptr;
};

}  // namespace engine
