// Joints on Bullet's constraints: the components and the world's side of them.
#include <BulletDynamics/ConstraintSolver/btConeTwistConstraint.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/RigidBody.h"

namespace engine {

struct JointState {
    std::unique_ptr<btTypedConstraint> constraint;
    btRigidBody* a = nullptr;  // the bodies the constraint was built on
    btRigidBody* b = nullptr;  // null: the world
    Vec3 comA{0.0f}, comB{0.0f};
    // The joint frame (x = axis, y = swing axis) in each object's space, from the poses at enable.
    Vec3 posA{0.0f}, posB{0.0f};
    Quat rotA{1, 0, 0, 0}, rotB{1, 0, 0, 0};
    bool framed = false;
    bool warned = false;
};

namespace {

constexpr int kJointSolverIterations = 10;

btTransform toBtFrame(const Vec3& p, const Quat& r, const Vec3& com) { return btTransform(toBt(r), toBt(p - com)); }

// Orthonormal frame with x along `axis` and y as close to `swing` as possible.
Quat frameOf(const Vec3& axis, const Vec3& swing) {
    Vec3 x = glm::length(axis) > 1e-6f ? glm::normalize(axis) : Vec3(1, 0, 0);
    Vec3 y = swing - x * glm::dot(swing, x);
    if (glm::length(y) < 1e-6f) y = std::fabs(x.y) < 0.9f ? Vec3(0, 1, 0) - x * x.y : Vec3(1, 0, 0) - x * x.x;
    y = glm::normalize(y);
    const Vec3 z = glm::cross(x, y);
    return glm::quat_cast(Mat3(x, y, z));
}

btRigidBody* liveBody(RigidBody* rb) {
    BodyState* s = rb ? rb->state() : nullptr;
    return s && s->inWorld && s->body ? s->body.get() : nullptr;
}

}  // namespace

// --- components ----------------------------------------------------------------------------------

Joint::Joint() : state_(new JointState) {}

Joint::~Joint() {
    if (world_) world_->remove(*this);
    delete state_;
}

RigidBody* Joint::body() const { return getComponent<RigidBody>(); }

bool Joint::isBuilt() const { return state_->constraint != nullptr; }

void Joint::onEnable() {
    if (!state_->framed) captureRestPose();
    if (!world_) world_ = object().scene() ? PhysicsWorld::of(*object().scene()) : nullptr;
    if (world_) world_->add(*this);
}

void Joint::captureRestPose() {
    const Transform& t = transform();
    const Quat frameWorld = t.rotation() * frameOf(axis, swingAxis);
    const Vec3 anchorWorld = t.transformPoint(anchor);
    state_->posA = glm::inverse(t.rotation()) * (anchorWorld - t.position());
    state_->rotA = glm::inverse(t.rotation()) * frameWorld;
    if (RigidBody* other = connectedBody.get()) {
        const Transform& o = other->transform();
        state_->posB = glm::inverse(o.rotation()) * (anchorWorld - o.position());
        state_->rotB = glm::inverse(o.rotation()) * frameWorld;
    } else {
        state_->posB = anchorWorld;
        state_->rotB = frameWorld;
    }
    state_->framed = true;
    // Built constraints keep their old frames: drop them so the next step builds afresh.
    if (world_) {
        world_->impl().detachJoint(*this);
        world_->impl().dirty = true;
    }
}

void Joint::onDisable() {
    if (world_) world_->remove(*this);
    world_ = nullptr;
}

void Joint::onDestroy() {
    if (world_) world_->remove(*this);
    world_ = nullptr;
}

float HingeJoint::angle() const {
    auto* h = dynamic_cast<btHingeConstraint*>(state()->constraint.get());
    return h ? -float(h->getHingeAngle()) * math::kRad2Deg : 0.0f;
}

// --- the world's side ----------------------------------------------------------------------------

void PhysicsWorld::add(Joint& j) {
    Impl& w = *impl_;
    if (std::find(w.joints.begin(), w.joints.end(), &j) == w.joints.end()) w.joints.push_back(&j);
    w.dirty = true;
}

void PhysicsWorld::remove(Joint& j) {
    Impl& w = *impl_;
    w.detachJoint(j);
    w.joints.erase(std::remove(w.joints.begin(), w.joints.end(), &j), w.joints.end());
}

void PhysicsWorld::Impl::detachJoint(Joint& j) {
    JointState& js = *j.state_;
    if (js.constraint) world.removeConstraint(js.constraint.get());
    js.constraint.reset();
    js.a = js.b = nullptr;
}

void PhysicsWorld::Impl::detachJointsOf(const btRigidBody* body) {
    for (Joint* j : joints)
        if (j->state_->constraint && (j->state_->a == body || j->state_->b == body)) detachJoint(*j);
}

// Builds the constraints whose bodies are in the world, and rebuilds those whose bodies were
// rebuilt or whose centres of mass moved.
void PhysicsWorld::Impl::syncJoints() {
    for (Joint* j : joints) {
        JointState& js = *j->state_;
        RigidBody* rbA = j->body();
        RigidBody* rbB = j->connectedBody.get();
        btRigidBody* a = liveBody(rbA);
        btRigidBody* b = rbB ? liveBody(rbB) : nullptr;
        if (!a || (rbB && !b) || a == b) {
            if (js.constraint) detachJoint(*j);
            if (!a && !js.warned) {
                js.warned = true;
                log::warning("Joint on '{}': the object has no simulated RigidBody, so the joint holds nothing",
                             j->object().name);
            }
            continue;
        }
        const Vec3 comA = rbA->state()->com, comB = rbB ? rbB->state()->com : Vec3(0.0f);
        if (js.constraint && js.a == a && js.b == b && js.comA == comA && js.comB == comB) continue;
        detachJoint(*j);
        const btTransform fa = toBtFrame(js.posA, js.rotA, comA);
        const btTransform fb = toBtFrame(js.posB, js.rotB, comB);
        if (auto* cj = dynamic_cast<CharacterJoint*>(j)) {
            auto c = b ? std::make_unique<btConeTwistConstraint>(*a, *b, fa, fb)
                       : std::make_unique<btConeTwistConstraint>(*a, fa);
            if (!b) c->setFrames(fa, fb);
            const float rad = math::kDeg2Rad;
            // Bullet's first swing span turns about the frame's z, the second about its y.
            c->setLimit(std::max(cj->swing2Limit, 0.0f) * rad, std::max(cj->swing1Limit, 0.0f) * rad,
                        std::max(cj->twistLimit, 0.0f) * rad, math::clamp01(cj->softness));
            js.constraint = std::move(c);
        } else if (auto* hj = dynamic_cast<HingeJoint*>(j)) {
            // Bullet hinges turn about the frame's z: turn the frame so z is the authored axis.
            const btTransform toZ(btQuaternion(btVector3(0, 1, 0), -SIMD_HALF_PI));
            auto h = b ? std::make_unique<btHingeConstraint>(*a, *b, fa * toZ, fb * toZ)
                       : std::make_unique<btHingeConstraint>(*a, fa * toZ);
            if (!b) h->setFrames(fa * toZ, fb * toZ);
            if (hj->useLimits) {
                const float lo = std::min(hj->minLimit, hj->maxLimit), hi = std::max(hj->minLimit, hj->maxLimit);
                // Bullet measures the connected body against this one: the opposite sense.
                h->setLimit(-hi * math::kDeg2Rad, -lo * math::kDeg2Rad);
            }
            js.constraint = std::move(h);
        } else {
            continue;  // a plain Joint holds nothing
        }
        js.a = a;
        js.b = b;
        js.comA = comA;
        js.comB = comB;
        // Light limbs on heavy bodies need more passes than the world's default to stay together.
        js.constraint->setOverrideNumSolverIterations(kJointSolverIterations);
        placeInBroadphase(*rbA->state());
        if (rbB) placeInBroadphase(*rbB->state());
        world.addConstraint(js.constraint.get(), !j->enableCollision);
    }
}

}  // namespace engine
