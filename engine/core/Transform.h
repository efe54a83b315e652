#pragma once
// Position, rotation and scale of a scene object, local to its parent, and the hierarchy.
// World position and rotation are cached: the rider's IK reads the same bones' poses many times a
// frame, each a walk up a chain ten deep. A cached value is the very number the walk gives (the
// physics and every recorded ride depend on that), so the rotation builds on the parent's cached
// rotation exactly as the walk would, while the position, whose walk applies each parent's
// transform from the leaf upwards, is walked in full on a miss and only kept until something on
// its chain changes.
#include <string_view>
#include <vector>

#include "engine/math/Lanes.h"
#include "engine/math/Math.h"

namespace engine {

class SceneObject;

// A pose owed to part of the hierarchy. An animator that nothing reads between frames (a headless
// ride draws nothing) records what its next pose depends on and leaves its bones to be worked out
// when something first reads or writes one of them; `settle` must give the very values an eager
// evaluation would have written. Transforms below the owner point at it (Transform::deferred_).
class DeferredPose {
public:
    bool owed = false;  // a pose is recorded and not yet written to the bones
    virtual void settle() = 0;
    // The owner's transform was moved below another owner's: it settles and stops deferring
    // (its transforms are marked for the other owner by then).
    virtual void release() = 0;

protected:
    ~DeferredPose() = default;
};

// A transform's own values, copied or exchanged without touching its version.
struct LocalPose {
    Vec3 position{0.0f};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1.0f};
};
static_assert(sizeof(LocalPose) == 10 * sizeof(float), "compared bit for bit: no padding");

class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(owner) {}

    SceneObject& object() const { return owner_; }

    // --- local ---
    Vec3 localPosition() const {
        settle();
        return localPosition_.v;
    }
    Quat localRotation() const {
        settle();
        return localRotation_;
    }
    Vec3 localScale() const {
        settle();
        return localScale_.v;
    }
    void setLocalPosition(const Vec3& p);
    void setLocalRotation(const Quat& q);
    void setLocalScale(const Vec3& s);
    Vec3 localEulerAngles() const { return math::toEuler(localRotation()); }  // degrees, [0, 360)
    void setLocalEulerAngles(const Vec3& e) { setLocalRotation(math::fromEuler(e)); }

    // --- world ---
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void setPosition(const Vec3& p);
    void setRotation(const Quat& q);
    void setPositionAndRotation(const Vec3& p, const Quat& q);
    Vec3 eulerAngles() const { return math::toEuler(rotation()); }
    void setEulerAngles(const Vec3& e) { setRotation(math::fromEuler(e)); }
    Mat4 localToWorld() const;
    Mat4 worldToLocal() const;

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

    // Point and direction conversions (directions ignore scale, like the usual runtime).
    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;
    Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }
    Vec3 inverseTransformDirection(const Vec3& world) const { return glm::inverse(rotation()) * world; }
    Vec3 transformVector(const Vec3& local) const;  // with scale

    // Rotate by Euler angles (degrees) applied in local space: rotation = rotation * euler.
    void rotate(const Vec3& eulerDegrees);
    void translate(const Vec3& worldDelta) { setPosition(position() + worldDelta); }

    // --- hierarchy ---
    Transform* parent() const { return parent_; }
    // Re-parents. With keepWorld the world pose stays as it was (local values are recomputed).
    void setParent(Transform* newParent, bool keepWorld = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* getChild(int i) const { return children_.at(static_cast<size_t>(i)); }  // sees inactive children
    const std::vector<Transform*>& children() const { return children_; }
    int siblingIndex() const;
    // Child by name or "a/b" path below this transform, active or not (like the usual Find on a transform).
    Transform* find(std::string_view path) const;
    Transform* root();
    bool isChildOf(const Transform& other) const;

    // Called by the physics layer whenever it moves an object itself; users observe through this hook
    // (a rigid body must hear about teleports but not about its own writes).
    uint32_t poseVersion() const {
        settle();
        return poseVersion_;
    }

    // --- deferred poses (engine/anim/Animator) ---
    // Raw values, for an owner of a deferred pose that must not settle itself while reading them.
    LocalPose rawLocalPose() const { return {localPosition_.v, localRotation_, localScale_.v}; }
    // Exchanges the local values with `pose` and drops the cached world values below; the version
    // stays, so the physics sees no move. For putting a chain back as it was for a moment.
    void swapLocalPose(LocalPose& pose);
    // Makes `owner` the deferred pose of everything below this transform (null: none). A child
    // created or moved below later takes it too.
    void setDeferredBelow(DeferredPose* owner);
    DeferredPose* deferredBelow() const { return deferredBelow_; }
    DeferredPose* deferred() const { return deferred_; }

private:
    friend class SceneObject;
    friend class Scene;
    // A local value changed: bumps the version and drops the cached world values it affects.
    void touched(bool ownPosition, bool ownRotation);
    void invalidateBelow(bool rotation);
    // Writes an owed pose before anything reads or writes this transform's values.
    void settle() const {
        if (deferred_ && deferred_->owed) [[unlikely]]
            deferred_->settle();
    }
    void markDeferred(DeferredPose* owner);  // this subtree, stopping at other owners
    DeferredPose* inheritedDeferred() const;  // what a child of this transform takes
    void settleOwnersBelow() const;

    SceneObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    // Kept so that a walk up the parents loads each in one go (engine/math/Lanes.h).
    lanes::Vec3Slot localPosition_;
    alignas(16) Quat localRotation_{1, 0, 0, 0};
    lanes::Vec3Slot localScale_{Vec3(1.0f)};
    uint32_t poseVersion_ = 0;
    DeferredPose* deferred_ = nullptr;       // owes this transform its local values
    DeferredPose* deferredBelow_ = nullptr;  // owes the transforms below this one theirs

    // World-pose cache. Invariants: a dirty rotation means every descendant's rotation is dirty
    // too (a rotation is rebuilt from its parent's, cleaning the chain above it); a position can
    // be clean below a dirty one, so `belowPositionDirty_` says that every descendant's position
    // is dirty, which lets a change stop early, and each position walk clears it on the way up.
    mutable Vec3 worldPosition_{0.0f};
    mutable Quat worldRotation_{1, 0, 0, 0};
    mutable bool positionDirty_ = true;
    mutable bool rotationDirty_ = true;
    mutable bool belowPositionDirty_ = true;
    mutable bool belowRotationDirty_ = true;
};

}  // namespace engine
