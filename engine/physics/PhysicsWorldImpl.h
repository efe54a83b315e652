#pragma once
// Private to engine/physics: the state behind PhysicsWorld.
#include <vector>

#include "engine/physics/PhysicsInternal.h"

namespace engine {

class Scene;
class Joint;

// Decides which pairs of collision objects meet: layers, triggers and who needs a body.
bool pairAllowed(const btCollisionObject* a, const btCollisionObject* b);

struct OverlapFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        return pairAllowed(static_cast<btCollisionObject*>(p0->m_clientObject),
                           static_cast<btCollisionObject*>(p1->m_clientObject));
    }
};

// Re-checks the pair rules every step, so collision matrix changes apply to existing pairs.
struct FilteredDispatcher : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        return btCollisionDispatcher::needsCollision(a, b) && pairAllowed(a, b);
    }
};

struct PairKey {
    ObjectId a, b;  // colliders; for triggers `a` is the trigger
    bool operator<(const PairKey& o) const {
        if (a.index != o.a.index) return a.index < o.a.index;
        if (a.generation != o.a.generation) return a.generation < o.a.generation;
        if (b.index != o.b.index) return b.index < o.b.index;
        return b.generation < o.b.generation;
    }
    bool operator==(const PairKey&) const = default;
};

struct ContactEvent {
    enum class Kind : uint8_t { TriggerEnter, TriggerExit, CollisionEnter } kind;
    PairKey key;
    Vec3 relativeVelocity{0.0f};  // (m/s) b's minus a's
    int contactCount = 0;
    Vec3 pointOnA[4], pointOnB[4], normalOnB[4];  // normalOnB points from b towards a
    float distance[4];
};

struct PhysicsWorld::Impl {
    explicit Impl(Scene& s);
    ~Impl();

    Scene& scene;
    // Bullet's default pools (4,096 manifolds and algorithms, zeroed up front) cost a scene load
    // megabytes of fresh pages; a level has tens of contacts, and a full pool falls back to the heap.
    static btDefaultCollisionConstructionInfo poolSizes() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 256;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
        return info;
    }
    btDefaultCollisionConfiguration config{poolSizes()};
    FilteredDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    OverlapFilter filter;

    std::vector<RigidBody*> bodies;
    std::vector<Collider*> colliders;
    std::vector<WheelCollider*> wheels;
    std::vector<RigidBody*> pendingBodies;
    std::vector<Collider*> pendingColliders;
    std::vector<WheelCollider*> pendingWheels;
    std::vector<Joint*> joints;
    bool dirty = false;
    int steps = 0;

    std::vector<PairKey> triggerPairs, triggerPairsPrev;
    std::vector<ContactEvent> collisionPairs, collisionPairsPrev;
    std::vector<ContactEvent> events;

    void flush();
    void buildBody(RigidBody& rb);
    void unbuildBody(RigidBody& rb);
    void rebuildCompound(BodyState& bs);
    void attachCollider(Collider& c);
    void detachCollider(Collider& c);
    void attachWheel(WheelCollider& w);
    void detachWheel(WheelCollider& w);
    void markSubtree(RigidBody& rb);
    void applyCenterOfMass(BodyState& bs, const Vec3& com);
    void updateMassProps(BodyState& bs);
    bool needsBroadphase(const BodyState& bs) const;
    void placeInBroadphase(BodyState& bs);
    void purgePairs(ObjectId collider);
    // Joints (PhysicsJoints.cpp): built once both bodies are in the world, dropped with them.
    void syncJoints();
    void detachJoint(Joint& j);
    void detachJointsOf(const btRigidBody* body);

    void syncIn(float dt);
    void syncOut();
    void collectEvents();
    void dispatch();
};

// Shape building (PhysicsShapes.cpp). False when the collider yields no shape.
bool buildShape(Collider& c, ColliderState& cs, bool onDynamicBody);
float shapeVolume(const ColliderState& cs);
Vec3 shapeInertia(const ColliderState& cs, float mass);  // principal moments about its own centre

}  // namespace engine
