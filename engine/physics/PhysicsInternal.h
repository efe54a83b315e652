#pragma once
// Private to the engine/physics .cpp files: the Bullet side of the physics world. Includes Bullet,
// so nothing outside engine/physics may include it.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

class Collider;
class RigidBody;
class WheelCollider;

inline btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 toVec(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat toQuat(const btQuaternion& q) { return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z())); }

// The user pointer of every Bullet collision object: what it stands for, through handles, so a
// destroyed component reads back as null instead of dangling.
struct PhysicsHandle {
    enum class Kind : uint8_t { Body, Static, Trigger };
    Kind kind = Kind::Static;
    bool dynamic = false;  // a simulated, non-kinematic body
    int layer = 0;
    Ref<RigidBody> body;                  // the body, or the body a trigger rides on
    Ref<Collider> collider;               // Static and Trigger: the collider itself
    std::vector<ObjectId> ignoredBodies;  // Body: bodies it never collides with
};

struct ColliderState {
    Collider* collider = nullptr;
    RigidBody* owner = nullptr;               // body it belongs to (compound child or riding trigger)
    std::unique_ptr<btCollisionShape> shape;  // null when the collider has no usable shape
    std::unique_ptr<btStridingMeshInterface> mesh;
    std::vector<float> vertexData;  // (m) scaled copy the mesh or heightfield shape reads
    std::vector<int> indexData;
    Vec3 shapeOffset{0.0f};                     // (m) object-local, before the collider centre
    std::unique_ptr<btCollisionObject> object;  // static colliders and triggers only
    PhysicsHandle handle;
    btTransform localToBody = btTransform::getIdentity();  // (m) in the body object's frame
    uint32_t poseSignature = 0;                            // pose versions up the chain, to notice moves
    bool attached = false;
};

struct BodyState {
    RigidBody* rigidBody = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    PhysicsHandle handle;
    std::vector<ColliderState*> colliders;  // compound children, in child order
    std::vector<ColliderState*> triggers;   // riding triggers
    std::vector<WheelCollider*> wheels;
    bool comSet = false;
    Vec3 com{0.0f};  // (m) object-local, the one in use
    bool inertiaSet = false;
    Vec3 inertia{1.0f};                // (kg·m²) principal moments in use
    Vec3 velocity{0.0f};               // (m/s) kept while the body is not in a world
    Vec3 angularVelocity{0.0f};        // (rad/s)
    Vec3 preStepVelocity{0.0f};        // (m/s) for the relative velocity of collisions
    uint32_t poseVersion = 0;          // transform version the body last wrote or read
    Vec3 prevPos{0.0f}, curPos{0.0f};  // (m) object poses at the last two steps (interpolation)
    Quat prevRot{1, 0, 0, 0}, curRot{1, 0, 0, 0};
    // The blend the interpolation last put on the transform, until the next step.
    bool blendShown = false;
    Vec3 shownPos{0.0f};  // (m)
    Quat shownRot{1, 0, 0, 0};
    bool shapeDirty = true;
    bool inWorld = false;
};

struct WheelState {
    RigidBody* body = nullptr;  // body the wheel pushes, null while unattached
    float omega = 0;            // (rad/s) spin, positive rolling forward
    float spin = 0;             // (rad) accumulated for the visual pose
    bool grounded = false;
    WheelHit hit;
    float compression = 0;  // (m) 0 = fully extended
    float sprungMass = 0;   // (kg)
    Vec3 top{0.0f};         // (m) world, top of travel at the last step
    Vec3 axis{0, 1, 0};     // suspension axis (node up), world
    Quat nodeRotation{1, 0, 0, 0};
    // The inputs the last solve ran with: a change wakes a body that fell asleep on its wheels.
    float solvedBrake = 0;  // (N·m)
    float solvedSteer = 0;  // (degrees)
};

// True while a body that may sleep rests on its wheels with nothing asking them to move: its
// wheels are not solved, as Bullet does not move a sleeping body. A motor torque, a change of
// brake or steering, a push, a contact or a teleport wakes it.
bool wheelsAsleep(BodyState& body);

// Sets a body up to be simulated; implemented in PhysicsWorld.cpp, used by the wheel solver.
void stepWheels(BodyState& body, btCollisionWorld& world, float dt);

// Ray test that skips triggers, masked layers and one collision object.
struct FilteredRayCallback : btCollisionWorld::ClosestRayResultCallback {
    FilteredRayCallback(const btVector3& from, const btVector3& to, uint32_t mask, const btCollisionObject* skip)
        : ClosestRayResultCallback(from, to), layerMask(mask), ignore(skip) {
        // The default sub-simplex cast is off by millimetres against large boxes (a floor), which
        // a wheel at rest reads as suspension motion.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override;
    uint32_t layerMask;
    const btCollisionObject* ignore;
    // Set: also skip what this body never collides with (its layer's matrix, its ignored bodies).
    const PhysicsHandle* asBody = nullptr;
    int childIndex = -1;
};

// The closest hit of a ray through the world into `result` (what btCollisionWorld::rayTest gives,
// with boxes solved exactly and faster).
void rayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to, FilteredRayCallback& result);

// The collider a hit on `object` stands for (compound child `childIndex` for a body).
Collider* colliderOf(const btCollisionObject* object, int childIndex);

}  // namespace engine
