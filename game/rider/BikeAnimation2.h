#pragma once
// The simple rider: hands and feet pinned to four authored points by IK, the rider held in his
// rest pose, and his own ragdoll bodies kept passive (kinematic, colliders off).
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace engine {
class Collider;
class RigidBody;
}  // namespace engine

namespace game {

// The four IK target points; each is optional.
struct IKPointsClass {
    engine::Ref<engine::SceneObject> rightHand;
    engine::Ref<engine::SceneObject> leftHand;
    engine::Ref<engine::SceneObject> rightFoot;
    engine::Ref<engine::SceneObject> leftFoot;  // authored; applied like the others

    template <class V> void reflect(V& v) {
        v.field("rightHand", rightHand);
        v.field("leftHand", leftHand);
        v.field("rightFoot", rightFoot);
        v.field("leftFoot", leftFoot);
    }
};

class BikeAnimation2 : public engine::Behaviour, public engine::AnimatorIKHandler {
public:
    ENGINE_TYPE(BikeAnimation2)

    engine::Ref<engine::Animator> animator;  // on `player`, unless isQuadBike
    bool ikActive = true;
    IKPointsClass IKPoints;
    engine::Ref<engine::SceneObject> player;  // the rider: the animator and, below it, the ragdoll bodies
    bool isQuadBike = false;
    engine::Vec3 myPosition{0.0f};        // player's local position at creation
    engine::Quat myRotation{1, 0, 0, 0};  // player's local rotation at creation

    void awake() override;
    void update() override;
    void onAnimatorIK(int layerIndex) override;

    // true switches the ragdoll on: bodies simulated, colliders enabled.
    void DisableRagdoll(bool active);
    void IKStep();

    template <class V> void reflect(V& v) {
        v.field("ikActive", ikActive);
        v.field("IKPoints", IKPoints);
        v.field("player", player);
        v.field("isQuadBike", isQuadBike);
        v.method("DisableRagdoll", &BikeAnimation2::DisableRagdoll);
    }

private:
    // The ragdoll's bodies and colliders below `player`, inactive ones included, in hierarchy
    // order: gathered once per rider, as the ragdoll is switched off every frame and walking the
    // rider's bones for them each time was a tenth of a level ride.
    void gatherRagdoll();
    engine::Ref<engine::SceneObject> gatheredFor_;
    std::vector<engine::Ref<engine::RigidBody>> ragdollBodies_;
    std::vector<engine::Ref<engine::Collider>> ragdollColliders_;
};

}  // namespace game
