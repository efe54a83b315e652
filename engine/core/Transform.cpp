/*
 * Treats local values as the truth and derives world values by walking the parent chain, caching
 * only world position and rotation. The position, rotation and scale accessors first settle an
 * owed pose, so a deferred animator's values are in place before use. Setters then go through
 * touched(), which bumps the version and marks the caches that went stale, and the next read
 * rebuilds them. Re-parenting combines all of this: settle, relink, recompute the local values,
 * then pass on the deferred owner.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/math/Lanes.h"

namespace engine {

void Transform::touched(bool ownPosition, bool ownRotation) {
    ++poseVersion_;
    // Flags are only ever added here: one set earlier by an ancestor's change must survive until a
    // read rebuilds the value.
    positionDirty_ = positionDirty_ || ownPosition;
    rotationDirty_ = rotationDirty_ || ownRotation;
    // Every local value moves the descendants' positions; only a rotation turns them.
    invalidateBelow(ownRotation);
}

void Transform::invalidateBelow(bool rotation) {
    // Stops when everything below is already marked, so repeated moves between reads do not walk
    // the subtree again. A position change needs only the first flag; a rotation needs both, since
    // descendants may still hold clean rotations.
    if (belowPositionDirty_ && (!rotation || belowRotationDirty_)) return;
    for (Transform* c : children_) {
        c->positionDirty_ = true;
        if (rotation) c->rotationDirty_ = true;
        c->invalidateBelow(rotation);
    }
    belowPositionDirty_ = true;
    if (rotation) belowRotationDirty_ = true;
}

void Transform::setLocalPosition(const Vec3& p) {
    // Settled before the write, or the owed pose would later overwrite the new value.
    settle();
    localPosition_.v = p;
    touched(true, false);
}
void Transform::setLocalRotation(const Quat& q) {
    settle();
    localRotation_ = glm::normalize(q);
    touched(false, true);
}
void Transform::setLocalScale(const Vec3& s) {
    settle();
    localScale_.v = s;
    // Its own world position and rotation do not depend on its scale; only the positions below do.
    touched(false, false);
}

Vec3 Transform::position() const {
    settle();
    if (!parent_) return localPosition_.v;
    if (positionDirty_) {
        // The same steps as parent_->transformPoint(localPosition_), leaf first.
        lanes::F4 p = lanes::load(localPosition_);
        // Each parent scales, rotates, then offsets the point. Local (3, 0, 0) under an unrotated
        // root at (1, 0, 0) with scale 2 gives 1 + 2 * 3 = 7 on x.
        for (const Transform* t = parent_; t; t = t->parent_) {
            p = lanes::load(t->localPosition_) +
                lanes::rotate(lanes::load(t->localRotation_), lanes::load(t->localScale_) * p);
            // This position is about to become clean, so no ancestor may go on claiming that all
            // below it are dirty; its next change would stop early and leave this cache stale.
            t->belowPositionDirty_ = false;
        }
        worldPosition_ = lanes::vec3(p);
        positionDirty_ = false;
    }
    return worldPosition_;
}

Quat Transform::rotation() const {
    settle();
    if (!parent_) return localRotation_;
    if (rotationDirty_) {
        worldRotation_ = lanes::normalize(lanes::multiply(parent_->rotation(), localRotation_));
        // Clearing the direct parent's flag is enough, as the recursive rotation() call does the
        // same for each ancestor it rebuilds.
        parent_->belowRotationDirty_ = false;
        rotationDirty_ = false;
    }
    return worldRotation_;
}

Vec3 Transform::lossyScale() const {
    settle();
    // Multiplies component by component and ignores rotation, so it is only approximate below a
    // rotated, unevenly scaled parent.
    return parent_ ? parent_->lossyScale() * localScale_.v : localScale_.v;
}

void Transform::setPosition(const Vec3& p) {
    settle();
    localPosition_.v = parent_ ? parent_->inverseTransformPoint(p) : p;
    touched(true, false);
}

void Transform::setRotation(const Quat& q) {
    settle();
    // World rotation is parent times local, so the local one is the parent's inverse times q.
    localRotation_ = lanes::normalize(parent_ ? lanes::multiply(glm::inverse(parent_->rotation()), q) : q);
    touched(false, true);
}

// The same values as setPosition then setRotation (neither reads what the other writes), with one
// pass over the cached values below instead of two: the physics moves every body this way.
void Transform::setPositionAndRotation(const Vec3& p, const Quat& q) {
    settle();
    localPosition_.v = parent_ ? parent_->inverseTransformPoint(p) : p;
    localRotation_ = lanes::normalize(parent_ ? lanes::multiply(glm::inverse(parent_->rotation()), q) : q);
    touched(true, true);
}

Mat4 Transform::localToWorld() const {
    settle();
    // Read right to left: scale, rotate, translate, the same order as in transformPoint.
    Mat4 local = glm::translate(Mat4(1.0f), localPosition_.v) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1.0f), localScale_.v);
    return parent_ ? parent_->localToWorld() * local : local;
}

Mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

Vec3 Transform::transformPoint(const Vec3& local) const {
    settle();
    lanes::F4 p = lanes::of(local);
    for (const Transform* t = this; t; t = t->parent_)
        p = lanes::load(t->localPosition_) +
            lanes::rotate(lanes::load(t->localRotation_), lanes::load(t->localScale_) * p);
    return lanes::vec3(p);
}

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
    settle();
    Vec3 p = parent_ ? parent_->inverseTransformPoint(world) : world;
    // Undoes transformPoint in reverse, once the ancestors' transforms are undone: offset,
    // rotation, then scale.
    Vec3 unrotated = glm::inverse(localRotation_) * (p - localPosition_.v);
    // A zero scale flattens its axis and cannot be inverted; the result there is 0 instead of an
    // infinity or NaN.
    auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {safeDiv(unrotated.x, localScale_.v.x), safeDiv(unrotated.y, localScale_.v.y),
            safeDiv(unrotated.z, localScale_.v.z)};
}

Vec3 Transform::transformVector(const Vec3& local) const {
    settle();
    Vec3 v = localRotation_ * (localScale_.v * local);
    return parent_ ? parent_->transformVector(v) : v;
}

void Transform::rotate(const Vec3& eulerDegrees) { setLocalRotation(localRotation() * math::fromEuler(eulerDegrees)); }

void Transform::setParent(Transform* newParent, bool keepWorld) {
    if (newParent == parent_ || newParent == this) return;
    if (newParent && newParent->isChildOf(*this)) return;  // would make a cycle
    // An owed pose is worked out on the chain it was recorded on: settle every one this move
    // changes the chain of (this transform's own, its new parent's, and owners below it).
    settle();
    if (newParent) newParent->settle();
    settleOwnersBelow();
    // Read while the old parent is still linked; afterwards these would give the pose on the new
    // chain.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();
    const bool wasActive = owner_.activeInHierarchy();

    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    // parent_ still names the old parent here, so the flags tell whether this was a root and
    // whether it becomes one.
    owner_.scene()->reparentRoot(owner_, parent_ == nullptr, newParent == nullptr);
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);

    if (keepWorld) {
        setPosition(worldPos);
        setRotation(worldRot);
        const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1.0f);
        auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
        // World scale 6 under a parent scale of 2 gives local 3.
        localScale_.v = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
    }
    // Needed even after the setters above: the scale was written directly, and without keepWorld
    // the same local values now mean another world pose.
    touched(true, true);
    markDeferred(parent_ ? parent_->inheritedDeferred() : nullptr);
    const bool nowActive = owner_.activeInHierarchy();
    // Comes last, when links, pose and deferred owner are all in place.
    if (wasActive != nowActive) owner_.propagateActivation(nowActive);
}

void Transform::swapLocalPose(LocalPose& pose) {
    std::swap(localPosition_.v, pose.position);
    std::swap(localRotation_, pose.rotation);
    std::swap(localScale_.v, pose.scale);
    // Marked by hand because touched() would also bump the version.
    positionDirty_ = true;
    rotationDirty_ = true;
    invalidateBelow(true);
}

void Transform::setDeferredBelow(DeferredPose* owner) {
    deferredBelow_ = owner;
    // Starts at the children: this transform's own values stay with whichever owner it already
    // has.
    for (Transform* c : children_) c->markDeferred(owner);
}

void Transform::markDeferred(DeferredPose* owner) {
    deferred_ = owner;
    if (deferredBelow_) {
        if (!owner) return;  // an owner keeps what is below it
        // One owner to a chain: the one below gives its subtree up and evaluates eagerly.
        DeferredPose* inner = deferredBelow_;
        deferredBelow_ = nullptr;
        inner->release();
    }
    for (Transform* c : children_) c->markDeferred(owner);
}

DeferredPose* Transform::inheritedDeferred() const { return deferredBelow_ ? deferredBelow_ : deferred_; }

void Transform::settleOwnersBelow() const {
    if (deferredBelow_ && deferredBelow_->owed) deferredBelow_->settle();
    for (const Transform* c : children_) c->settleOwnersBelow();
}

int Transform::siblingIndex() const {
    // A root reports 0, so the index does not tell roots apart.
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

Transform* Transform::find(std::string_view path) const {
    const Transform* cur = this;
    // For "a/b" the first pass steps to child a and leaves "b", which has no slash and ends the
    // loop. An empty path returns this transform. The first child with a matching name is taken,
    // with no return to a later namesake if the rest of the path fails.
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->owner_.name == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

bool Transform::isChildOf(const Transform& other) const {
    // The walk starts at this transform, so it counts as a child of itself.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

}  // namespace engine
