#pragma once
// A suspended, driven, steered wheel: a component on a child node of a RigidBody's object.
// It is not a collision shape of the body; each physics step it casts along the node's −y from
// the top of its travel, pushes the body with its spring and tyre forces at the force
// application point, and solves its own spin together with the tyre friction.
//
// Settings and inputs are plain fields read at every substep, so the game may change springs,
// friction curves and torques on every step. Outputs are refreshed after each step.
#include "engine/core/Behaviour.h"
#include "engine/math/Math.h"
#include "engine/physics/WheelSettings.h"

namespace engine {

class Collider;
class RigidBody;
class PhysicsWorld;
struct WheelState;

struct WheelHit {
    Vec3 point{0.0f};              // (m) contact point on the ground
    Vec3 normal{0.0f};             // ground normal (unit)
    Vec3 forwardDir{0.0f};         // tyre's rolling direction in the ground plane (unit)
    Vec3 sidewaysDir{0.0f};        // tyre's right in the ground plane (unit)
    float force = 0;               // (N) suspension force along the normal
    float forwardSlip = 0;         // slip ratio, positive when the tyre spins faster than the ground
    float sidewaysSlip = 0;        // lateral slip (tan of the slip angle), positive sliding right
    Collider* collider = nullptr;  // the ground
};

class WheelCollider : public Behaviour {
public:
    ENGINE_TYPE(WheelCollider)
    WheelCollider();
    ~WheelCollider() override;

    // --- settings ---
    float mass = 20.0f;                  // (kg) of the wheel, for its spin inertia (½ m r²)
    float radius = 0.5f;                 // (m)
    float wheelDampingRate = 0.25f;      // (N·m·s/rad) spin damping
    float suspensionDistance = 0.3f;     // (m) travel along the node's local −y from `center`
    float forceAppPointDistance = 0.0f;  // (m) above the resting contact, along the body's up
    Vec3 center{0.0f};                   // (m) wheel centre at full compression, node-local
    JointSpring suspensionSpring;
    WheelFrictionCurve forwardFriction;
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};

    // --- inputs ---
    float motorTorque = 0;  // (N·m) positive drives forward
    float brakeTorque = 0;  // (N·m) >= 0; stops the wheel, never reverses it
    float steerAngle = 0;   // (degrees) about the node's up axis, positive turns right

    // --- outputs ---
    float rpm() const;  // (1/min) signed, positive rolling forward
    bool isGrounded() const;
    bool getGroundHit(WheelHit& hit) const;  // false (hit untouched) when in the air
    // Wheel centre (at the cast travel; full extension in the air) and rotation with steer and spin.
    void getWorldPose(Vec3& position, Quat& rotation) const;
    float sprungMass() const;   // (kg) this wheel's share of the body's mass by the lever rule
    float compression() const;  // (m) travel used, 0 = fully extended
    RigidBody* attachedRigidbody() const;

    template <class V> void reflect(V& v) {
        v.field("mass", mass);
        v.field("radius", radius);
        v.field("wheelDampingRate", wheelDampingRate);
        v.field("suspensionDistance", suspensionDistance);
        v.field("forceAppPointDistance", forceAppPointDistance);
        v.field("center", center);
        v.field("suspensionSpring", suspensionSpring);
        v.field("forwardFriction", forwardFriction);
        v.field("sidewaysFriction", sidewaysFriction);
        v.field("motorTorque", motorTorque);
        v.field("brakeTorque", brakeTorque);
        v.field("steerAngle", steerAngle);
        v.property("rpm", &WheelCollider::rpm);
        v.property("isGrounded", &WheelCollider::isGrounded);
        v.property("compression", &WheelCollider::compression);
    }

    // --- engine side ---
    WheelState* state() const { return state_; }
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class PhysicsWorld;
    WheelState* state_ = nullptr;  // owned by this component
    PhysicsWorld* world_ = nullptr;
};

}  // namespace engine
