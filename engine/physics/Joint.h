#pragma once
// Joints tie a body to another body (or to the world) at an anchor. The joint sits on the object
// of the first body; `connectedBody` names the second, null for the world.
//
// The joint's frame is taken from the two objects' poses when the joint is first enabled: the
// rest pose between them is the pose they had then, and the limits are measured from it. Posing
// the bones afterwards (a ragdoll copying a rider's pose) does not move the rest pose.
//
// Two bodies joined directly never collide with each other (a ragdoll's neighbours overlap at
// their joints); set `enableCollision` to let them.
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {

class RigidBody;
class PhysicsWorld;
struct JointState;

class Joint : public Behaviour {
public:
    ENGINE_TYPE(Joint)
    ~Joint() override;

    Ref<RigidBody> connectedBody;  // null: joined to the world
    Vec3 anchor{0.0f};             // (m) in this object's local space
    Vec3 axis{1, 0, 0};            // this object's local axis: the hinge axis, the twist axis
    Vec3 swingAxis{0, 1, 0};       // this object's local axis the first swing limit turns about
    bool enableCollision = false;  // the two bodies collide with each other

    // The body this joint moves: the RigidBody on its own object.
    RigidBody* body() const;
    // True while the constraint is part of a physics world.
    bool isBuilt() const;
    // Takes the objects' current poses (and the current anchor and axes) as the rest pose. Enabling
    // does this once; code that adds a joint and then sets its fields calls it afterwards.
    void captureRestPose();

    // --- engine side ---
    JointState* state() const { return state_; }
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    template <class V> void reflectJoint(V& v) {
        v.field("connectedBody", connectedBody);
        v.field("anchor", anchor);
        v.field("axis", axis);
        v.field("swingAxis", swingAxis);
        v.field("enableCollision", enableCollision);
    }

protected:
    Joint();

private:
    friend class PhysicsWorld;
    JointState* state_ = nullptr;  // owned by this joint
    PhysicsWorld* world_ = nullptr;
};

// A ball joint with limits, for shoulders, hips and necks (Bullet's cone-twist constraint): the
// body may twist about `axis` up to ±twistLimit and swing away from it up to swing1Limit about
// `swingAxis` and swing2Limit about the third axis.
class CharacterJoint : public Joint {
public:
    ENGINE_TYPE(CharacterJoint)
    float twistLimit = 20.0f;   // (degrees) each way
    float swing1Limit = 45.0f;  // (degrees) each way
    float swing2Limit = 45.0f;  // (degrees) each way
    float softness = 0.9f;      // 0 .. 1; below 1 the limits give a little

    template <class V> void reflect(V& v) {
        reflectJoint(v);
        v.field("twistLimit", twistLimit);
        v.field("swing1Limit", swing1Limit);
        v.field("swing2Limit", swing2Limit);
        v.field("softness", softness);
    }
};

// A hinge about `axis`, for elbows and knees. Angles are measured from the rest pose, positive by
// the right-hand rule about the axis.
class HingeJoint : public Joint {
public:
    ENGINE_TYPE(HingeJoint)
    bool useLimits = true;
    float minLimit = -90.0f;  // (degrees)
    float maxLimit = 0.0f;    // (degrees)

    // (degrees) the current angle from the rest pose; 0 while the joint is not built.
    float angle() const;

    template <class V> void reflect(V& v) {
        reflectJoint(v);
        v.field("useLimits", useLimits);
        v.field("minLimit", minLimit);
        v.field("maxLimit", maxLimit);
    }
};

}  // namespace engine
