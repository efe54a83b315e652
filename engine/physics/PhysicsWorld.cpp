// The Bullet world behind a scene: membership, shapes, the fixed step and pose sync.
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

namespace {

template <class T> void eraseValue(std::vector<T*>& v, T* x) { v.erase(std::remove(v.begin(), v.end(), x), v.end()); }

// Sum of the pose versions from a transform up to its root: changes when anything above moves.
uint32_t poseSignature(const Transform& t) {
    uint32_t sig = 0;
    for (const Transform* p = &t; p; p = p->parent()) sig = sig * 31u + p->poseVersion() + 1u;
    return sig;
}

// World pose of a collider's shape: object pose, then centre (and shape offset) scaled.
btTransform colliderWorld(const Collider& c, const ColliderState& cs) {
    const Transform& t = c.transform();
    const Quat r = t.rotation();
    const Vec3 local = (c.center() + cs.shapeOffset) * t.lossyScale();
    return btTransform(toBt(r), toBt(t.position() + r * local));
}

constexpr int kFilterAll = -1;
constexpr float kSleepSpeed = 0.25f;        // (m/s) a body that may sleep rests below this ...
constexpr float kSleepAngularSpeed = 0.4f;  // (rad/s) ... and this, for Bullet's deactivation time

}  // namespace

bool pairAllowed(const btCollisionObject* a, const btCollisionObject* b) {
    const auto* ha = static_cast<const PhysicsHandle*>(a->getUserPointer());
    const auto* hb = static_cast<const PhysicsHandle*>(b->getUserPointer());
    if (!ha || !hb) return false;
    if (!Physics::layersCollide(ha->layer, hb->layer)) return false;
    const bool trigA = ha->kind == PhysicsHandle::Kind::Trigger;
    const bool trigB = hb->kind == PhysicsHandle::Kind::Trigger;
    if (trigA && trigB) return false;
    if (ha->body && ha->body == hb->body) return false;  // a body never meets its own parts
    if (!ha->ignoredBodies.empty() && hb->body &&
        std::find(ha->ignoredBodies.begin(), ha->ignoredBodies.end(), hb->body.id()) != ha->ignoredBodies.end())
        return false;
    if (ha->dynamic || hb->dynamic) return true;
    // Kinematic or static on both sides: only trigger overlaps with a body on one side count.
    return (trigA || trigB) && (ha->body || hb->body);
}

// --- the world -------------------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(Scene& s) : scene(s) {
    world.setGravity(btVector3(0, 0, 0));  // gravity is integrated by syncIn, before the wheels
    world.setForceUpdateAllAabbs(false);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    world.getSolverInfo().m_numIterations = 10;
    // Room for the contacts of a busy step up front, so steady stepping never allocates.
    for (auto* v : {&triggerPairs, &triggerPairsPrev}) v->reserve(64);
    for (auto* v : {&collisionPairs, &collisionPairsPrev, &events}) v->reserve(64);
}

PhysicsWorld::Impl::~Impl() = default;

PhysicsWorld::PhysicsWorld(Scene& scene) : impl_(std::make_unique<Impl>(scene)) {}

PhysicsWorld::~PhysicsWorld() {
    Impl& w = *impl_;
    // Components outlive a world at scene teardown: detach them so their later hooks find no world.
    for (Joint* j : w.joints) {
        w.detachJoint(*j);
        j->world_ = nullptr;
    }
    for (WheelCollider* wc : w.wheels) {
        w.detachWheel(*wc);
        wc->world_ = nullptr;
    }
    for (Collider* c : w.colliders) {
        w.detachCollider(*c);
        c->world_ = nullptr;
    }
    for (RigidBody* rb : w.bodies) {
        w.unbuildBody(*rb);
        rb->world_ = nullptr;
    }
}

PhysicsWorld* PhysicsWorld::of(Scene& scene, bool create) {
    App* app = App::currentOrNull();
    PhysicsSystem* sys = app ? PhysicsSystem::of(*app) : nullptr;
    return sys ? sys->worldFor(scene, create) : nullptr;
}

void PhysicsWorld::destroyFor(Scene& scene) {
    App* app = App::currentOrNull();
    if (PhysicsSystem* sys = app ? app->system<PhysicsSystem>() : nullptr) sys->destroyWorld(scene);
}

Scene& PhysicsWorld::scene() const { return impl_->scene; }
int PhysicsWorld::bodyCount() const { return static_cast<int>(impl_->bodies.size()); }
int PhysicsWorld::colliderCount() const { return static_cast<int>(impl_->colliders.size()); }
int PhysicsWorld::stepCount() const { return impl_->steps; }

// --- membership: recorded at once, built at the next flush (a collider may be enabled before
// the body above it, in any order) ---

void PhysicsWorld::add(RigidBody& rb) {
    Impl& w = *impl_;
    if (std::find(w.bodies.begin(), w.bodies.end(), &rb) != w.bodies.end()) return;
    w.bodies.push_back(&rb);
    w.pendingBodies.push_back(&rb);
    w.dirty = true;
}

void PhysicsWorld::remove(RigidBody& rb) {
    Impl& w = *impl_;
    eraseValue(w.bodies, &rb);
    eraseValue(w.pendingBodies, &rb);
    if (rb.state_ && rb.state_->inWorld) {
        w.markSubtree(rb);
        w.unbuildBody(rb);
    }
}

void PhysicsWorld::add(Collider& c) {
    Impl& w = *impl_;
    if (std::find(w.colliders.begin(), w.colliders.end(), &c) == w.colliders.end()) w.colliders.push_back(&c);
    markShapeDirty(c);
}

void PhysicsWorld::remove(Collider& c) {
    Impl& w = *impl_;
    eraseValue(w.colliders, &c);
    eraseValue(w.pendingColliders, &c);
    w.detachCollider(c);
    w.purgePairs(c.id());
}

void PhysicsWorld::add(WheelCollider& wc) {
    Impl& w = *impl_;
    if (std::find(w.wheels.begin(), w.wheels.end(), &wc) == w.wheels.end()) w.wheels.push_back(&wc);
    w.pendingWheels.push_back(&wc);
    w.dirty = true;
}

void PhysicsWorld::remove(WheelCollider& wc) {
    Impl& w = *impl_;
    eraseValue(w.wheels, &wc);
    eraseValue(w.pendingWheels, &wc);
    w.detachWheel(wc);
}

void PhysicsWorld::markShapeDirty(Collider& c) {
    Impl& w = *impl_;
    if (std::find(w.pendingColliders.begin(), w.pendingColliders.end(), &c) == w.pendingColliders.end())
        w.pendingColliders.push_back(&c);
    w.dirty = true;
}

void PhysicsWorld::markBodyDirty(RigidBody& rb) {
    if (rb.state_) rb.state_->shapeDirty = true;
    impl_->dirty = true;
}

void PhysicsWorld::Impl::markSubtree(RigidBody& rb) {
    std::vector<Collider*> cs;
    rb.object().getComponentsInChildren<Collider>(cs, true);
    for (Collider* c : cs)
        if (c->world_ && &c->world_->impl() == this &&
            std::find(pendingColliders.begin(), pendingColliders.end(), c) == pendingColliders.end())
            pendingColliders.push_back(c);
    std::vector<WheelCollider*> ws;
    rb.object().getComponentsInChildren<WheelCollider>(ws, true);
    for (WheelCollider* wc : ws)
        if (wc->world_ && &wc->world_->impl() == this) pendingWheels.push_back(wc);
    dirty = true;
}

void PhysicsWorld::Impl::flush() {
    if (!dirty) return;
    dirty = false;
    for (RigidBody* rb : pendingBodies) {
        buildBody(*rb);
        markSubtree(*rb);
    }
    pendingBodies.clear();
    dirty = false;
    for (Collider* c : pendingColliders) {
        detachCollider(*c);
        attachCollider(*c);
    }
    pendingColliders.clear();
    for (WheelCollider* wc : pendingWheels) {
        detachWheel(*wc);
        attachWheel(*wc);
    }
    pendingWheels.clear();
    for (RigidBody* rb : bodies)
        if (rb->state_->inWorld && rb->state_->shapeDirty) rebuildCompound(*rb->state_);
    if (!joints.empty()) syncJoints();
}

// --- bodies ----------------------------------------------------------------------------------------------

void PhysicsWorld::Impl::buildBody(RigidBody& rb) {
    BodyState& bs = *rb.state_;
    if (bs.inWorld) return;
    bs.empty = std::make_unique<btEmptyShape>();
    bs.compound = std::make_unique<btCompoundShape>(true, 4);
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, bs.empty.get());
    bs.body = std::make_unique<btRigidBody>(info);
    bs.body->setUserPointer(&bs.handle);
    // Bodies stay awake (wheel forces come from outside Bullet) unless they may sleep.
    bs.body->setActivationState(rb.canSleep_ ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    bs.body->setSleepingThresholds(kSleepSpeed, kSleepAngularSpeed);
    // Bullet's gyroscopic term adds spin straight to the angular velocity, around a locked
    // (zero-moment) axis too; the bike relies on that axis staying locked.
    bs.body->setFlags((bs.body->getFlags() | BT_DISABLE_WORLD_GRAVITY) & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    bs.body->setDamping(0, 0);
    bs.handle.kind = PhysicsHandle::Kind::Body;
    bs.handle.body = &rb;
    bs.handle.layer = rb.object().layer;
    bs.inWorld = true;
    bs.shapeDirty = true;
    const Transform& t = rb.transform();
    bs.curPos = bs.prevPos = t.position();
    bs.curRot = bs.prevRot = t.rotation();
    rebuildCompound(bs);
    bs.body->setLinearVelocity(toBt(bs.velocity));
    bs.body->setAngularVelocity(toBt(bs.angularVelocity));
}

void PhysicsWorld::Impl::unbuildBody(RigidBody& rb) {
    BodyState& bs = *rb.state_;
    if (!bs.inWorld) return;
    bs.velocity = toVec(bs.body->getLinearVelocity());
    bs.angularVelocity = toVec(bs.body->getAngularVelocity());
    detachJointsOf(bs.body.get());
    if (bs.body->isInWorld()) world.removeRigidBody(bs.body.get());
    for (ColliderState* cs : bs.colliders) cs->owner = nullptr, cs->attached = false;
    for (ColliderState* cs : bs.triggers) {
        if (cs->object) world.removeCollisionObject(cs->object.get());
        cs->object.reset();
        cs->owner = nullptr;
        cs->attached = false;
    }
    for (WheelCollider* wc : bs.wheels) wc->state()->body = nullptr;
    bs.colliders.clear();
    bs.triggers.clear();
    bs.wheels.clear();
    bs.body.reset();
    bs.compound.reset();
    bs.empty.reset();
    bs.inWorld = false;
}

void PhysicsWorld::Impl::rebuildCompound(BodyState& bs) {
    RigidBody& rb = *bs.rigidBody;
    btRigidBody& body = *bs.body;
    if (body.isInWorld()) world.removeRigidBody(&body);
    while (bs.compound->getNumChildShapes() > 0) bs.compound->removeChildShapeByIndex(0);

    // Collider poses relative to the body object, and the centre of mass they imply.
    const Transform& bt = rb.transform();
    const Quat invRot = glm::inverse(bt.rotation());
    const Vec3 bodyPos = bt.position();
    float volume = 0;
    Vec3 centroid(0.0f);
    for (ColliderState* cs : bs.colliders) {
        const btTransform wt = colliderWorld(*cs->collider, *cs);
        cs->localToBody =
            btTransform(toBt(invRot) * wt.getRotation(), toBt(invRot * (toVec(wt.getOrigin()) - bodyPos)));
        const float v = std::max(shapeVolume(*cs), 1e-9f);
        volume += v;
        centroid += toVec(cs->localToBody.getOrigin()) * v;
    }
    if (!bs.comSet) bs.com = volume > 0 ? centroid / volume : Vec3(0.0f);
    for (ColliderState* cs : bs.colliders) {
        btTransform child = cs->localToBody;
        child.setOrigin(child.getOrigin() - toBt(bs.com));
        bs.compound->addChildShape(child, cs->shape.get());
    }
    if (!bs.inertiaSet) {
        // Parallel axis sum over the children, about the centre of mass in the object's axes.
        Vec3 inertia(0.0f);
        for (ColliderState* cs : bs.colliders) {
            const float m = rb.mass_ * std::max(shapeVolume(*cs), 1e-9f) / volume;
            const Vec3 own = shapeInertia(*cs, m);
            const Vec3 d = toVec(cs->localToBody.getOrigin()) - bs.com;
            inertia += own + m * Vec3(d.y * d.y + d.z * d.z, d.x * d.x + d.z * d.z, d.x * d.x + d.y * d.y);
        }
        if (bs.colliders.empty()) inertia = Vec3(rb.mass_ / 6.0f);  // a unit cube
        bs.inertia = inertia;
    }
    body.setCollisionShape(bs.colliders.empty() ? static_cast<btCollisionShape*>(bs.empty.get()) : bs.compound.get());
    body.setWorldTransform(btTransform(toBt(bt.rotation()), toBt(bodyPos + bt.rotation() * bs.com)));
    body.setInterpolationWorldTransform(body.getWorldTransform());
    updateMassProps(bs);
    placeInBroadphase(bs);
    bs.poseVersion = bt.poseVersion();
    bs.shapeDirty = false;
}

// A kinematic body without colliders can touch nothing, be hit by no ray and set off no trigger,
// yet Bullet would still rebuild its bounds in the broadphase every step: a rider's eleven limb
// bodies, kinematic with their colliders off while he rides, cost a tenth of a level's step so.
// Such a body stays out of Bullet's world (its velocity is still worked out each step) until it
// gets a collider, turns dynamic or is held by a joint.
bool PhysicsWorld::Impl::needsBroadphase(const BodyState& bs) const {
    if (!bs.rigidBody->isKinematic_ || !bs.colliders.empty()) return true;
    for (const Joint* j : joints)
        if (j->body() == bs.rigidBody || j->connectedBody.get() == bs.rigidBody) return true;
    return false;
}

void PhysicsWorld::Impl::placeInBroadphase(BodyState& bs) {
    btRigidBody& body = *bs.body;
    const bool want = needsBroadphase(bs);
    if (want == body.isInWorld()) return;
    if (want) world.addRigidBody(&body, 1, kFilterAll);
    else world.removeRigidBody(&body);
}

void PhysicsWorld::Impl::updateMassProps(BodyState& bs) {
    RigidBody& rb = *bs.rigidBody;
    btRigidBody& body = *bs.body;
    // setMassProps marks a massless body static; ours are kinematic or dynamic, never static.
    if (rb.isKinematic_) body.setMassProps(0, btVector3(0, 0, 0));
    else body.setMassProps(std::max(rb.mass_, 1e-6f), toBt(glm::max(bs.inertia, Vec3(0.0f))));
    int flags =
        body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (rb.isKinematic_) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    body.setAngularFactor(rb.freezeRotation_ ? 0.0f : 1.0f);
    // Continuous collision sweeps a sphere inside the shape once a step moves the body further
    // than that sphere's radius.
    float sweep = 0;
    if (rb.continuousCollision_ && !bs.colliders.empty()) {
        btVector3 lo, hi;
        bs.compound->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 half = (hi - lo) * 0.5f;
        sweep = float(std::min({half.x(), half.y(), half.z()})) * 0.8f;
    }
    body.setCcdMotionThreshold(sweep);
    body.setCcdSweptSphereRadius(sweep);
    body.updateInertiaTensor();
    bs.handle.dynamic = !rb.isKinematic_;
}

void PhysicsWorld::Impl::applyCenterOfMass(BodyState& bs, const Vec3& com) {
    if (bs.com == com) return;
    const Vec3 delta = com - bs.com;
    bs.com = com;
    if (!bs.inWorld) return;
    for (int i = 0; i < bs.compound->getNumChildShapes(); ++i) {
        btTransform child = bs.compound->getChildTransform(i);
        child.setOrigin(child.getOrigin() - toBt(delta));
        bs.compound->updateChildTransform(i, child, false);
    }
    bs.compound->recalculateLocalAabb();
    // The object stays put: the centre-of-mass frame moves under it.
    btTransform t = bs.body->getWorldTransform();
    t.setOrigin(t.getOrigin() + t.getBasis() * toBt(delta));
    bs.body->setWorldTransform(t);
    bs.body->setInterpolationWorldTransform(t);
    if (bs.body->isInWorld()) world.updateSingleAabb(bs.body.get());
}

// --- colliders -------------------------------------------------------------------------------------------

void PhysicsWorld::Impl::attachCollider(Collider& c) {
    ColliderState& cs = *c.state_;
    // The nearest body up the hierarchy that is in this world.
    RigidBody* owner = nullptr;
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        if (RigidBody* rb = t->object().getComponent<RigidBody>()) {
            if (rb->state_ && rb->state_->inWorld && rb->world_ && &rb->world_->impl() == this) {
                owner = rb;
                break;
            }
        }
    }
    cs.owner = owner;
    const bool dynamicOwner = owner && !owner->isKinematic_;
    if (!buildShape(c, cs, dynamicOwner && !c.isTrigger())) {
        cs.owner = nullptr;
        return;
    }
    cs.attached = true;
    if (owner && !c.isTrigger()) {
        owner->state_->colliders.push_back(&cs);
        owner->state_->shapeDirty = true;
        return;
    }
    cs.handle.kind = c.isTrigger() ? PhysicsHandle::Kind::Trigger : PhysicsHandle::Kind::Static;
    cs.handle.dynamic = false;
    cs.handle.body = owner;
    cs.handle.collider = &c;
    cs.handle.layer = c.object().layer;
    cs.object = std::make_unique<btCollisionObject>();
    cs.object->setCollisionShape(cs.shape.get());
    cs.object->setUserPointer(&cs.handle);
    cs.object->setFriction(c.friction());
    cs.object->setRestitution(c.bounciness());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c.isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    cs.object->setCollisionFlags(flags);
    if (owner) {
        const Transform& bt = owner->transform();
        const btTransform wt = colliderWorld(c, cs);
        const Quat invRot = glm::inverse(bt.rotation());
        cs.localToBody =
            btTransform(toBt(invRot) * wt.getRotation(), toBt(invRot * (toVec(wt.getOrigin()) - bt.position())));
        owner->state_->triggers.push_back(&cs);
        cs.object->setActivationState(DISABLE_DEACTIVATION);
    } else {
        // Sleeping statics are skipped by the per-step bounds update; bodies still meet them.
        cs.object->setActivationState(ISLAND_SLEEPING);
    }
    cs.object->setWorldTransform(colliderWorld(c, cs));
    cs.poseSignature = poseSignature(c.transform());
    world.addCollisionObject(cs.object.get(), 1, kFilterAll);
}

void PhysicsWorld::Impl::detachCollider(Collider& c) {
    ColliderState* cs = c.state_;
    if (!cs || !cs->attached) return;
    if (cs->owner && cs->owner->state_) {
        BodyState& bs = *cs->owner->state_;
        auto it = std::find(bs.colliders.begin(), bs.colliders.end(), cs);
        if (it != bs.colliders.end()) {
            bs.colliders.erase(it);
            // The compound still points at the shape: take that one child out now, before the
            // shape goes, and leave centre of mass and inertia to one rebuild at the next flush.
            // (Rebuilding here made tearing down a body of n colliders cost n rebuilds of n.)
            if (bs.inWorld && bs.compound) {
                for (int i = bs.compound->getNumChildShapes() - 1; i >= 0; --i)
                    if (bs.compound->getChildShape(i) == cs->shape.get()) bs.compound->removeChildShapeByIndex(i);
            }
            bs.shapeDirty = true;
            dirty = true;
        }
        bs.triggers.erase(std::remove(bs.triggers.begin(), bs.triggers.end(), cs), bs.triggers.end());
    }
    if (cs->object) world.removeCollisionObject(cs->object.get());
    cs->object.reset();
    cs->shape.reset();
    cs->mesh.reset();
    cs->owner = nullptr;
    cs->attached = false;
}

// --- wheels ----------------------------------------------------------------------------------------------

void PhysicsWorld::Impl::attachWheel(WheelCollider& wc) {
    WheelState& ws = *wc.state_;
    for (const Transform* t = &wc.transform(); t; t = t->parent()) {
        if (RigidBody* rb = t->object().getComponent<RigidBody>()) {
            if (rb->state_ && rb->state_->inWorld && rb->world_ && &rb->world_->impl() == this) {
                ws.body = rb;
                rb->state_->wheels.push_back(&wc);
            }
            return;
        }
    }
}

void PhysicsWorld::Impl::detachWheel(WheelCollider& wc) {
    WheelState& ws = *wc.state_;
    if (ws.body && ws.body->state_) eraseValue(ws.body->state_->wheels, &wc);
    ws.body = nullptr;
    ws.grounded = false;
}

// --- the step --------------------------------------------------------------------------------------------

void PhysicsWorld::step(float dt) {
    simulate(dt);
    dispatchEvents();
}

void PhysicsWorld::simulate(float dt) {
    Impl& w = *impl_;
    if (!(dt > 0)) return;
    w.flush();
    w.syncIn(dt);
    for (RigidBody* rb : w.bodies) {
        BodyState& bs = *rb->state_;
        if (bs.inWorld && !bs.wheels.empty() && bs.handle.dynamic && !wheelsAsleep(bs)) stepWheels(bs, w.world, dt);
    }
    for (RigidBody* rb : w.bodies) {
        BodyState& bs = *rb->state_;
        if (bs.inWorld && rb->isKinematic_ && !bs.body->isInWorld()) bs.body->saveKinematicState(dt);
    }
    w.world.stepSimulation(dt, 0, dt);
    w.syncOut();
    w.collectEvents();
    ++w.steps;
}

void PhysicsWorld::Impl::syncIn(float dt) {
    const btVector3 g = toBt(Physics::gravity());
    for (RigidBody* rb : bodies) {
        BodyState& bs = *rb->state_;
        if (!bs.inWorld) continue;
        btRigidBody& body = *bs.body;
        Transform& t = rb->transform();
        bs.handle.layer = rb->object().layer;
        // Settings written straight into the fields (content, scenarios) are picked up here.
        if (bs.handle.dynamic != !rb->isKinematic_ ||
            (!rb->isKinematic_ && std::fabs(float(body.getMass()) - rb->mass_) > 1e-6f * rb->mass_) ||
            (body.getAngularFactor().x() == 0) != rb->freezeRotation_) {
            updateMassProps(bs);
            placeInBroadphase(bs);
        }
        if (rb->isKinematic_ || t.poseVersion() != bs.poseVersion) {
            // Moved by hand (or kinematic): the body follows its object, keeping its velocity.
            const Quat r = t.rotation();
            const btTransform wt(toBt(r), toBt(t.position() + r * bs.com));
            body.setWorldTransform(wt);
            if (!rb->isKinematic_) body.setInterpolationWorldTransform(wt);
            // A teleport starts the shown pose afresh: blending from the pose before it would
            // show the body on its way back for a frame.
            if (!rb->isKinematic_ && t.poseVersion() != bs.poseVersion) {
                bs.curPos = t.position();
                bs.curRot = r;
                body.activate();
            }
            body.updateInertiaTensor();
            if (body.isInWorld()) world.updateSingleAabb(&body);
            bs.poseVersion = t.poseVersion();
        }
        bs.preStepVelocity = toVec(body.getLinearVelocity());
        if (rb->isKinematic_) continue;
        // A body at rest that may sleep stays asleep until something pushes it or wakes it.
        if (!body.isActive()) {
            if (body.getTotalForce().isZero() && body.getTotalTorque().isZero()) continue;
            body.activate();
        }
        // External forces go into the velocity here, so the wheels see this step's gravity.
        const btScalar invMass = body.getInvMass();
        btVector3 v = body.getLinearVelocity() + body.getTotalForce() * invMass * dt;
        // Bodies on wheels get gravity substep by substep inside the wheel solver, so that the
        // suspension's damper does not fight a whole step of gravity at once (it would rest low).
        if (rb->useGravity_ && bs.wheels.empty()) v += g * dt;
        btVector3 wv = body.getAngularVelocity() +
                       body.getInvInertiaTensorWorld() * body.getTotalTorque() * dt * body.getAngularFactor();
        v *= 1.0f / (1.0f + dt * rb->drag_);
        wv *= 1.0f / (1.0f + dt * rb->angularDrag_);
        body.setLinearVelocity(v * body.getLinearFactor());
        body.setAngularVelocity(wv);
        body.clearForces();
    }
    // Triggers riding on bodies, and static colliders that were moved.
    for (Collider* c : colliders) {
        ColliderState& cs = *c->state_;
        if (!cs.object) continue;
        cs.handle.layer = c->object().layer;
        if (cs.owner) {
            const Transform& bt = cs.owner->transform();
            const btTransform body(toBt(bt.rotation()), toBt(bt.position()));
            cs.object->setWorldTransform(body * cs.localToBody);
            world.updateSingleAabb(cs.object.get());
            continue;
        }
        const uint32_t sig = poseSignature(c->transform());
        if (sig != cs.poseSignature) {
            cs.poseSignature = sig;
            cs.object->setWorldTransform(colliderWorld(*c, cs));
            world.updateSingleAabb(cs.object.get());
        }
    }
}

void PhysicsWorld::Impl::syncOut() {
    for (RigidBody* rb : bodies) {
        BodyState& bs = *rb->state_;
        if (!bs.inWorld) continue;
        const btTransform& wt = bs.body->getWorldTransform();
        const Quat r = glm::normalize(toQuat(wt.getRotation()));
        const Vec3 p = toVec(wt.getOrigin()) - r * bs.com;
        bs.prevPos = bs.curPos;
        bs.prevRot = bs.curRot;
        bs.curPos = p;
        bs.curRot = r;
        bs.blendShown = false;
        if (rb->isKinematic_) continue;
        Transform& t = rb->transform();
        t.setPositionAndRotation(p, r);
        bs.poseVersion = t.poseVersion();
    }
}

void PhysicsWorld::interpolate(float alpha) {
    alpha = math::clamp01(alpha);
    for (RigidBody* rb : impl_->bodies) {
        BodyState& bs = *rb->state_;
        if (!bs.inWorld || !rb->interpolation_ || rb->isKinematic_) continue;
        Transform& t = rb->transform();
        if (t.poseVersion() != bs.poseVersion) continue;  // moved by hand since the step: leave it
        t.setPositionAndRotation(math::lerp(bs.prevPos, bs.curPos, alpha), glm::slerp(bs.prevRot, bs.curRot, alpha));
        // The body keeps its simulated pose; only a later hand-made move counts as a teleport.
        bs.poseVersion = t.poseVersion();
        bs.blendShown = true;
        bs.shownPos = t.position();
        bs.shownRot = t.rotation();
    }
}

void PhysicsWorld::restoreSimulatedPoses() {
    for (RigidBody* rb : impl_->bodies) {
        BodyState& bs = *rb->state_;
        if (!bs.inWorld || !rb->interpolation_ || rb->isKinematic_) continue;
        Transform& t = rb->transform();
        if (t.poseVersion() != bs.poseVersion) {
            // Moved by hand after the interpolation showed a blend (a rotation tween written every
            // frame): what the hand left as shown is still the blend, and teleporting there would
            // put the body back a part of a step each frame and pin it in the air. That part goes
            // back to the simulated pose; the rest stays a teleport.
            if (bs.blendShown) {
                const Vec3 p = t.position() == bs.shownPos ? bs.curPos : t.position();
                const Quat r = t.rotation() == bs.shownRot ? bs.curRot : t.rotation();
                t.setPositionAndRotation(p, r);
            }
            bs.blendShown = false;
            continue;
        }
        t.setPositionAndRotation(bs.curPos, bs.curRot);
        bs.poseVersion = t.poseVersion();
    }
}

// --- queries ---------------------------------------------------------------------------------------------

bool FilteredRayCallback::needsCollision(btBroadphaseProxy* proxy) const {
    const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (obj == ignore) return false;
    const auto* h = static_cast<const PhysicsHandle*>(obj->getUserPointer());
    if (!h || h->kind == PhysicsHandle::Kind::Trigger) return false;
    if (asBody) {
        if (!Physics::layersCollide(asBody->layer, h->layer)) return false;
        const auto& skip = asBody->ignoredBodies;
        if (!skip.empty() && h->body && std::find(skip.begin(), skip.end(), h->body.id()) != skip.end()) return false;
    }
    return (layerMask >> h->layer) & 1u;
}

btScalar FilteredRayCallback::addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) {
    const btScalar f = ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return f;
}

Collider* colliderOf(const btCollisionObject* object, int childIndex) {
    const auto* h = static_cast<const PhysicsHandle*>(object->getUserPointer());
    if (!h) return nullptr;
    if (h->kind != PhysicsHandle::Kind::Body) return h->collider.get();
    RigidBody* rb = h->body.get();
    if (!rb || !rb->state()) return nullptr;
    const auto& cs = rb->state()->colliders;
    if (cs.empty()) return nullptr;
    if (childIndex < 0 || childIndex >= static_cast<int>(cs.size())) childIndex = 0;
    return cs[static_cast<size_t>(childIndex)]->collider;
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                           uint32_t layerMask, const RigidBody* ignore) const {
    impl_->flush();
    const float len = glm::length(direction);
    if (!(len > 0) || !(maxDistance > 0)) return false;
    const float dist = std::min(maxDistance, 1e5f);
    const Vec3 to = origin + direction / len * dist;
    const btCollisionObject* skip =
        ignore && ignore->state() && ignore->state()->inWorld ? ignore->state()->body.get() : nullptr;
    FilteredRayCallback cb(toBt(origin), toBt(to), layerMask, skip);
    rayTest(impl_->world, cb.m_rayFromWorld, cb.m_rayToWorld, cb);
    if (!cb.hasHit()) return false;
    hit.point = toVec(cb.m_hitPointWorld);
    hit.normal = glm::normalize(toVec(cb.m_hitNormalWorld));
    hit.distance = float(cb.m_closestHitFraction) * dist;
    hit.collider = colliderOf(cb.m_collisionObject, cb.childIndex);
    return true;
}

}  // namespace engine
