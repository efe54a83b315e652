/*
 * Pins a rider's hands and feet to target points while holding him at the local pose he had in
 * awake. awake stores that pose and exempts his bodies from contact with the bike above him;
 * update then sets the IK goals, makes the ragdoll passive and puts the pose back. IKStep runs
 * both from update and from the animator's IK callback.
 */
#include "game/rider/BikeAnimation2.h"

#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

namespace game {

void BikeAnimation2::awake() {
    if (!player) return;
    // On a quad bike animator is left as it is, and IKStep does nothing while it is unset.
    if (!isQuadBike) animator = player->getComponent<engine::Animator>();
    myPosition = player->transform().localPosition();
    myRotation = player->transform().localRotation();
    // The rider's own bodies sit inside the bike's collider: they never push the bike they ride.
    engine::Transform* up = player->transform().parent();
    if (engine::RigidBody* bike = up ? up->object().getComponentInParent<engine::RigidBody>() : nullptr) {
        std::vector<engine::RigidBody*> bodies;
        player->getComponentsInChildren<engine::RigidBody>(bodies, true);
        for (engine::RigidBody* rb : bodies) rb->ignoreCollisionWith(*bike);
    }
    DisableRagdoll(true);
}

void BikeAnimation2::update() {
    IKStep();
    if (!player) return;
    // Comes after IKStep, which skips a disabled animator, so a rider who starts disabled gets his
    // goals from the next IKStep on.
    if (auto* a = player->getComponent<engine::Animator>()) a->setEnabled(true);
    DisableRagdoll(false);
    // Written every frame, so a local pose set elsewhere lasts only until the next update.
    player->transform().setLocalPosition(myPosition);
    player->transform().setLocalRotation(myRotation);
}

void BikeAnimation2::onAnimatorIK(int /*layerIndex*/) { IKStep(); }

void BikeAnimation2::DisableRagdoll(bool active) {
    engine::SceneObject* rider = player.get();
    if (!rider) return;
    // The lists are rebuilt only when player refers to another object; bodies added later to the
    // same rider are not picked up.
    if (gatheredFor_.get() != rider) gatherRagdoll();
    // Inactive bodies and colliders are passed over. As update calls this every frame, they get
    // their state once they are active.
    for (const engine::Ref<engine::RigidBody>& ref : ragdollBodies_)
        if (engine::RigidBody* rb = ref.get(); rb && rb->isActiveAndEnabled()) rb->setIsKinematic(!active);
    for (const engine::Ref<engine::Collider>& ref : ragdollColliders_)
        if (engine::Collider* c = ref.get(); c && c->object().activeInHierarchy()) c->setEnabled(active);
}

void BikeAnimation2::gatherRagdoll() {
    gatheredFor_ = player;
    std::vector<engine::RigidBody*> bodies;
    player->getComponentsInChildren<engine::RigidBody>(bodies, true);
    ragdollBodies_.assign(bodies.begin(), bodies.end());
    std::vector<engine::Collider*> colliders;
    player->getComponentsInChildren<engine::Collider>(colliders, true);
    ragdollColliders_.assign(colliders.begin(), colliders.end());
}

void BikeAnimation2::IKStep() {
    engine::Animator* own = player ? player->getComponent<engine::Animator>() : nullptr;
    // The rider's own animator decides whether IK runs, but the goals go to animator, which may be
    // a different one on a quad bike.
    if (!own || !own->enabled() || !animator) return;
    using engine::AvatarIKGoal;
    if (!ikActive) {
        animator->setIKPositionWeight(AvatarIKGoal::RightHand, 0);
        animator->setIKRotationWeight(AvatarIKGoal::RightHand, 0);
        return;
    }
    for (AvatarIKGoal g :
         {AvatarIKGoal::RightHand, AvatarIKGoal::LeftHand, AvatarIKGoal::RightFoot, AvatarIKGoal::LeftFoot}) {
        animator->setIKPositionWeight(g, 1);
        animator->setIKRotationWeight(g, 1);
    }
    auto place = [this](AvatarIKGoal g, const engine::Ref<engine::SceneObject>& point) {
        if (!point) return;
        animator->setIKPosition(g, point->transform().position());
        animator->setIKRotation(g, point->transform().rotation());
    };
    place(AvatarIKGoal::LeftHand, IKPoints.leftHand);
    place(AvatarIKGoal::RightHand, IKPoints.rightHand);
    place(AvatarIKGoal::RightFoot, IKPoints.rightFoot);
    // The left foot gets full weight above; without its point applied it would be pulled to the
    // world origin, so it is applied like the other three.
    place(AvatarIKGoal::LeftFoot, IKPoints.leftFoot);
}

}  // namespace game
