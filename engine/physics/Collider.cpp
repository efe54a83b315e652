/*
 * Connects a collider component to the physics world of its object's scene. Enabling creates the
 * collider's state on first use and adds the collider to the world; disabling or destroying
 * removes it and forgets the world, while the state lives on until the destructor. Setters store
 * values and mark the shape dirty, which reaches the world only while the collider is active and
 * enabled.
 */
#include "engine/physics/Collider.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/HeightfieldCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/RigidBody.h"

namespace engine {

Collider::~Collider() {
    // Removal comes before the delete because a body's state lists its colliders by raw pointer to
    // this state.
    if (world_) world_->remove(*this);
    delete state_;
}

void Collider::onEnable() {
    if (!state_) {
        state_ = new ColliderState;
        state_->collider = this;
    }
    if (!world_) world_ = object().scene() ? PhysicsWorld::of(*object().scene()) : nullptr;
    if (world_) world_->add(*this);
}

void Collider::onDisable() {
    // A component holds its world only while it is in it: the world may go before it does.
    if (world_) world_->remove(*this);
    world_ = nullptr;
}

void Collider::onDestroy() {
    if (world_) world_->remove(*this);
    world_ = nullptr;
}

void Collider::markShapeDirty() {
    if (world_ && state_ && isActiveAndEnabled()) world_->markShapeDirty(*this);
}

RigidBody* Collider::attachedRigidbody() const {
    // While attached, the recorded owner is the answer, null for a static collider; otherwise the
    // hierarchy is searched.
    if (state_ && state_->attached) return state_->owner;
    return getComponentInParent<RigidBody>();
}

void Collider::bounds(Vec3& min, Vec3& max) const {
    // The early returns leave this inverted box, which reads as empty.
    min = Vec3(1.0f);
    max = Vec3(-1.0f);
    if (!state_ || !state_->attached || !state_->shape) return;
    btVector3 mn, mx;
    if (state_->object) {
        state_->object->getCollisionShape()->getAabb(state_->object->getWorldTransform(), mn, mx);
    } else if (state_->owner) {
        // A compound child has no collision object of its own, so its pose is the body's pose
        // times its offset.
        const Transform& bt = state_->owner->transform();
        const btTransform body(toBt(bt.rotation()), toBt(bt.position()));
        state_->shape->getAabb(body * state_->localToBody, mn, mx);
    } else {
        return;
    }
    min = toVec(mn);
    max = toVec(mx);
}

void MeshCollider::setMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices) {
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    markShapeDirty();
}

void HeightfieldCollider::setHeights(int samplesX, int samplesZ, float cellSize, std::vector<float> heights) {
    samplesX_ = samplesX;
    samplesZ_ = samplesZ;
    cellSize_ = cellSize;
    heights_ = std::move(heights);
    markShapeDirty();
}

}  // namespace engine
