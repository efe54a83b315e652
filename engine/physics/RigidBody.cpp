/*
 * Gives a scene object a body in the scene's Bullet world. Settings live in the component and its
 * BodyState, so they can be changed while the body is outside the world; once it is in, setters
 * either write to the Bullet body directly or mark it dirty for the world's flush. Motion getters
 * read the live Bullet body and fall back to the stored state or the transform. Forces and torques
 * need a live, non-kinematic body and are otherwise dropped.
 */
#include "engine/physics/RigidBody.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

namespace {
// Null unless the body is in the world, even if a Bullet body exists, so one test picks between
// Bullet and the stored state.
btRigidBody* live(const BodyState* s) { return s && s->inWorld ? s->body.get() : nullptr; }
}  // namespace

RigidBody::RigidBody() : state_(new BodyState) { state_->rigidBody = this; }

// The state must be deleted last: the ignore lists cleared just before are part of it.
RigidBody::~RigidBody() {
    if (world_) world_->remove(*this);
    forgetIgnoredBodies();
    delete state_;
}

void RigidBody::awake() {}

void RigidBody::onEnable() {
    // Without a scene the world stays null, and the setters then only store their values.
    if (!world_) world_ = object().scene() ? PhysicsWorld::of(*object().scene()) : nullptr;
    if (world_) world_->add(*this);
}

void RigidBody::onDisable() {
    // A component holds its world only while it is in it: the world may go before it does.
    if (world_) world_->remove(*this);
    world_ = nullptr;
}

void RigidBody::onDestroy() {
    if (world_) world_->remove(*this);
    // Cleared so that the destructor does not remove the body a second time.
    world_ = nullptr;
    forgetIgnoredBodies();
}

// The bodies this one ignores drop it from their own lists, so a body that outlives many others
// (a bike through many ragdolls) keeps a short list.
void RigidBody::forgetIgnoredBodies() {
    // The lists hold ids, not pointers, so a body that is already gone fails to resolve and is
    // skipped.
    for (ObjectId other : state_->handle.ignoredBodies)
        if (auto* rb = dynamic_cast<RigidBody*>(Object::resolve(other))) {
            auto& list = rb->state_->handle.ignoredBodies;
            list.erase(std::remove(list.begin(), list.end(), id()), list.end());
        }
    state_->handle.ignoredBodies.clear();
}

void RigidBody::setMass(float kg) {
    // Zero, negative and NaN masses all become 1e-6, because Bullet treats a mass of 0 as a static
    // body.
    mass_ = kg > 1e-6f ? kg : 1e-6f;
    if (world_) world_->markBodyDirty(*this);
}

void RigidBody::setUseGravity(bool on) { useGravity_ = on; }

void RigidBody::setIsKinematic(bool on) {
    if (isKinematic_ == on) return;
    isKinematic_ = on;
    if (world_) world_->markBodyDirty(*this);
}

void RigidBody::setFreezeRotation(bool on) {
    freezeRotation_ = on;
    if (btRigidBody* b = live(state_)) {
        b->setAngularFactor(on ? 0.0f : 1.0f);
        // The zero angular factor blocks new spin from torques but leaves existing spin, so that
        // is cleared here.
        if (on) b->setAngularVelocity(btVector3(0, 0, 0));
    }
}

void RigidBody::setContinuousCollision(bool on) {
    continuousCollision_ = on;
    if (world_) world_->markBodyDirty(*this);
}

// Getters that depend on the colliders build pending changes first.
static void flushOf(PhysicsWorld* w) {
    if (w) w->impl().flush();
}

Vec3 RigidBody::centerOfMass() const {
    flushOf(world_);
    return state_->com;
}

void RigidBody::setCenterOfMass(const Vec3& local) {
    state_->comSet = true;
    if (world_ && state_->inWorld) {
        // Pending changes are built first, so the new centre is applied to an up-to-date body.
        world_->impl().flush();
        world_->impl().applyCenterOfMass(*state_, local);
    } else {
        state_->com = local;
    }
}

void RigidBody::resetCenterOfMass() {
    state_->comSet = false;
    if (world_) world_->markBodyDirty(*this);
}

Vec3 RigidBody::worldCenterOfMass() const {
    if (btRigidBody* b = live(state_)) return toVec(b->getCenterOfMassPosition());
    return transform().transformPoint(state_->com);
}

Vec3 RigidBody::inertiaTensor() const {
    flushOf(world_);
    return state_->inertia;
}

void RigidBody::setInertiaTensor(const Vec3& moments) {
    flushOf(world_);
    state_->inertiaSet = true;
    // Negative moments are raised to zero: (2, -1, 3) is stored as (2, 0, 3).
    state_->inertia = glm::max(moments, Vec3(0.0f));
    if (state_->inWorld) world_->impl().updateMassProps(*state_);
}

void RigidBody::resetInertiaTensor() {
    state_->inertiaSet = false;
    if (world_) world_->markBodyDirty(*this);
}

Vec3 RigidBody::velocity() const {
    if (btRigidBody* b = live(state_)) return toVec(b->getLinearVelocity());
    return state_->velocity;
}

void RigidBody::setVelocity(const Vec3& v) {
    state_->velocity = v;
    if (btRigidBody* b = live(state_)) {
        b->setLinearVelocity(toBt(v));
        // Bullet does not move a sleeping body, so a new velocity has to wake it.
        b->activate();
    }
}

Vec3 RigidBody::angularVelocity() const {
    if (btRigidBody* b = live(state_)) return toVec(b->getAngularVelocity());
    return state_->angularVelocity;
}

void RigidBody::setAngularVelocity(const Vec3& w) {
    state_->angularVelocity = w;
    if (btRigidBody* b = live(state_)) {
        // Bullet does not apply the angular factor in this setter, so multiplying here keeps a
        // rotation-frozen body from spinning.
        b->setAngularVelocity(toBt(w) * b->getAngularFactor());
        b->activate();
    }
}

// Adds the spin's share, angular velocity cross the offset from the centre of mass, to the linear
// velocity. Moving at (1, 0, 0) and spinning at (0, 2, 0), a point offset by (0, 0, 3) moves at
// (1, 0, 0) + (6, 0, 0) = (7, 0, 0).
Vec3 RigidBody::pointVelocity(const Vec3& worldPoint) const {
    if (btRigidBody* b = live(state_))
        return toVec(b->getVelocityInLocalPoint(toBt(worldPoint) - b->getCenterOfMassPosition()));
    return state_->velocity + glm::cross(state_->angularVelocity, worldPoint - worldCenterOfMass());
}

Vec3 RigidBody::position() const {
    if (btRigidBody* b = live(state_)) {
        const btTransform& t = b->getWorldTransform();
        // Bullet's origin is the centre of mass, so the rotated local offset is taken off to get
        // the object's origin. Unrotated, with com (0, 1, 0) and Bullet at (5, 3, 0), the result
        // is (5, 2, 0).
        return toVec(t.getOrigin()) - toQuat(t.getRotation()) * state_->com;
    }
    return transform().position();
}

Quat RigidBody::rotation() const {
    if (btRigidBody* b = live(state_)) return glm::normalize(toQuat(b->getWorldTransform().getRotation()));
    return transform().rotation();
}

// Both moves write the object's transform rather than the Bullet body, which position() and
// rotation() read while it is live.
void RigidBody::movePosition(const Vec3& p) { transform().setPosition(p); }
void RigidBody::moveRotation(const Quat& q) { transform().setRotation(q); }

// Forces act through Bullet's accumulators, which the world folds into the velocity before the
// wheels each step; impulses change the velocity at once.
void RigidBody::addForce(const Vec3& f, ForceMode mode) {
    btRigidBody* b = live(state_);
    if (!b || isKinematic_) return;
    b->activate();
    switch (mode) {
        case ForceMode::Force: b->applyCentralForce(toBt(f)); break;
        // Bullet divides by the mass, so multiplying first cancels it: 10 m/s² on a 4 kg body is
        // applied as 40 N.
        case ForceMode::Acceleration: b->applyCentralForce(toBt(f * mass_)); break;
        case ForceMode::Impulse: b->applyCentralImpulse(toBt(f)); break;
        case ForceMode::VelocityChange: b->applyCentralImpulse(toBt(f * mass_)); break;
    }
}

void RigidBody::addRelativeForce(const Vec3& f, ForceMode mode) { addForce(rotation() * f, mode); }

void RigidBody::addForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode mode) {
    btRigidBody* b = live(state_);
    if (!b || isKinematic_) return;
    b->activate();
    // The lever arm runs from the centre of mass in world axes; a push off that centre also turns
    // the body.
    const btVector3 rel = toBt(worldPoint) - b->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force: b->applyForce(toBt(f), rel); break;
        case ForceMode::Acceleration: b->applyForce(toBt(f * mass_), rel); break;
        case ForceMode::Impulse: b->applyImpulse(toBt(f), rel); break;
        case ForceMode::VelocityChange: b->applyImpulse(toBt(f * mass_), rel); break;
    }
}

void RigidBody::addTorque(const Vec3& t, ForceMode mode) {
    btRigidBody* b = live(state_);
    if (!b || isKinematic_) return;
    b->activate();
    switch (mode) {
        case ForceMode::Force: b->applyTorque(toBt(t)); break;
        case ForceMode::Impulse: b->applyTorqueImpulse(toBt(t)); break;
        // Mass-independent modes scale by the inertia, so the angular acceleration is t itself.
        case ForceMode::Acceleration:
        case ForceMode::VelocityChange: {
            const btMatrix3x3& inv = b->getInvInertiaTensorWorld();
            // A zero determinant means at least one axis has no inverse inertia and the matrix
            // cannot be inverted. The inertia is then taken as zero, which drops the torque about
            // every axis. Otherwise, an inertia of 2 about an axis and t = 3 give a torque of 6,
            // hence an angular acceleration of 3.
            const btMatrix3x3 inertia = inv.determinant() != 0 ? inv.inverse() : btMatrix3x3::getIdentity() * 0;
            const btVector3 torque = inertia * toBt(t);
            if (mode == ForceMode::Acceleration) b->applyTorque(torque);
            else b->applyTorqueImpulse(torque);
            break;
        }
    }
}

void RigidBody::addRelativeTorque(const Vec3& t, ForceMode mode) { addTorque(rotation() * t, mode); }

void RigidBody::setCanSleep(bool on) {
    canSleep_ = on;
    // Forced because Bullet's ordinary state setter refuses to leave DISABLE_DEACTIVATION, so
    // sleeping could not be allowed again.
    if (btRigidBody* b = live(state_)) b->forceActivationState(on ? ACTIVE_TAG : DISABLE_DEACTIVATION);
}

bool RigidBody::isSleeping() const {
    btRigidBody* b = live(state_);
    return b && b->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::wakeUp() {
    // The true argument also activates kinematic bodies, which a plain activate() skips.
    if (btRigidBody* b = live(state_)) b->activate(true);
}

// Bodies never fall asleep on their own (wheel forces come from outside Bullet); sleep() stops one.
void RigidBody::sleep() {
    if (btRigidBody* b = live(state_)) {
        // Only the velocities are cleared; the activation state stays as it was, so later forces
        // move the body again.
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0, 0, 0));
    }
}

void RigidBody::ignoreCollisionWith(RigidBody& other, bool ignore) {
    if (&other == this) return;
    // Each id is held at most once, so repeated ignore calls do not stack and a single call with
    // false undoes them. Both bodies' lists are updated, which lets either side answer
    // ignoresCollisionWith from its own list.
    auto set = [ignore](std::vector<ObjectId>& list, ObjectId id) {
        auto it = std::find(list.begin(), list.end(), id);
        if (ignore && it == list.end()) list.push_back(id);
        if (!ignore && it != list.end()) list.erase(it);
    };
    set(state_->handle.ignoredBodies, other.id());
    set(other.state_->handle.ignoredBodies, id());
}

bool RigidBody::ignoresCollisionWith(const RigidBody& other) const {
    const auto& list = state_->handle.ignoredBodies;
    return std::find(list.begin(), list.end(), other.id()) != list.end();
}

int RigidBody::ignoredBodyCount() const { return static_cast<int>(state_->handle.ignoredBodies.size()); }

void RigidBody::rebuildShape() {
    if (world_) {
        world_->impl().markSubtree(*this);
        world_->markBodyDirty(*this);
    }
}

}  // namespace engine
