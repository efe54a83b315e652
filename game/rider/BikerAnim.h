#pragma once
// The full rider on a bike. Every frame it turns the controls and the bike's state into the
// animator's "lean", "moveAlong" and "reverseSpeed" and the weights of the reversing layer (2)
// and the slow-speed layer (3); in the IK pass it pins both hands to the grips and turns the head
// to a look point. When the spawned bike reports a crash it hides the animated rider and drops a
// ragdoll copy in his pose; the restart input removes the copy and brings him back.
#include <array>

#include "engine/anim/Animator.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/core/SceneObject.h"
#include "game/bike/BikeController.h"
#include "game/bike/controlHub.h"

namespace game {

namespace rider {
// The eleven bones a ragdoll repeats under the same paths, below the rider's own object.
inline constexpr std::array<const char*, 11> kRagdollBones = {
    "root/Hips",
    "root/Hips/Spine/Chest",
    "root/Hips/Spine/Chest/Neck/Head",
    "root/Hips/Spine/Chest/lShoulder/lArm",
    "root/Hips/Spine/Chest/lShoulder/lArm/lForearm",
    "root/Hips/Spine/Chest/rShoulder/rArm",
    "root/Hips/Spine/Chest/rShoulder/rArm/rForearm",
    "root/Hips/lUpperLeg",
    "root/Hips/lUpperLeg/lLeg",
    "root/Hips/rUpperLeg",
    "root/Hips/rUpperLeg/rLeg",
};
inline constexpr const char* kHips = "root/Hips";
inline constexpr const char* kRagdollCopyName = "char_ragDoll(Clone)";
inline constexpr int kReverseLayer = 2;
inline constexpr int kSlowSpeedLayer = 3;
inline constexpr float kSlowSpeedKmh = 15.0f;  // below it the feet come down
}  // namespace rider

class BikerAnim : public engine::Behaviour, public engine::AnimatorIKHandler {
public:
    ENGINE_TYPE(BikerAnim)

    engine::Ref<engine::Animator> myAnimator;  // on the rider's own object, taken at start
    int IK_rightWeight = 1;                    // weight of the right-hand goal (position and rotation)
    int IK_leftWeight = 1;
    float bikerLeanAngle = 0;                    // "lean", -1 .. 1
    float bikerMoveAlong = 0;                    // "moveAlong": forward > 0, back < 0
    float reverseSpeed = 0;                      // "reverseSpeed", and the playback speed while reversing
    engine::Ref<engine::SceneObject> lookPoint;  // the head's current look-at target
    engine::Ref<engine::SceneObject> camPoint;   // default look-at target
    engine::Ref<engine::SceneObject> poi01;      // looked at when nearer than distanceToPoi
    float distanceToPoi = 0;                     // (m)
    engine::Ref<engine::SceneObject> IK_rightHandTarget;
    engine::Ref<engine::SceneObject> IK_leftHandTarget;
    engine::PrefabRef ragDoll;  // template whose root is named "char_ragDoll"
    bool ragdollLaunched = false;
    engine::Ref<engine::SceneObject> fakeCharPhysJoint;  // the rider copies its local rotation; none: inert
    engine::Ref<engine::SceneObject> bikeRideOn;         // the bike (carries the BikeController)
    engine::Ref<BikeController> bikeController;
    engine::Ref<engine::SceneObject> ctrlHub;
    engine::Ref<controlHub> outsideControls;

    void start() override;
    void update() override;
    void onAnimatorIK(int layerIndex) override;
    bool goalsIgnorePose() const override;

    void bikerComeback();
    void createRagDoll();

    // The bike's speed as the layers see it: km/h rounded to a tenth, halves to even.
    static float roundedSpeedKmh(const engine::Vec3& velocity);
    engine::SceneObject* ragdollCopy() const { return ragdoll_.get(); }

    template <class V> void reflect(V& v) {
        v.field("myAnimator", myAnimator);
        v.field("IK_rightWeight", IK_rightWeight);
        v.field("IK_leftWeight", IK_leftWeight);
        v.field("bikerLeanAngle", bikerLeanAngle);
        v.field("bikerMoveAlong", bikerMoveAlong);
        v.field("reverseSpeed", reverseSpeed);
        v.field("lookPoint", lookPoint);
        v.field("camPoint", camPoint);
        v.field("poi01", poi01);
        v.field("distanceToPoi", distanceToPoi);
        v.field("IK_rightHandTarget", IK_rightHandTarget);
        v.field("IK_leftHandTarget", IK_leftHandTarget);
        v.field("ragDoll", ragDoll);
        v.field("ragdollLaunched", ragdollLaunched);
        v.field("fakeCharPhysJoint", fakeCharPhysJoint);
        v.field("bikeRideOn", bikeRideOn);
        v.method("bikerComeback", &BikerAnim::bikerComeback);
        v.method("createRagDoll", &BikerAnim::createRagDoll);
    }

private:
    void leanAndShift(float dt);
    void restartIfAsked();
    void chooseLookTarget();
    void speedLayers();
    void send(const char* parameter, float value);
    void launchBodies(engine::SceneObject& copy);
    void copyJointRotation();

    engine::Ref<engine::SceneObject> ragdoll_;  // the live copy, for the launch and tests
    engine::Quat copiedFrom_{1, 0, 0, 0};        // the joint's rotation at the last copy
    engine::Quat copiedTo_{1, 0, 0, 0};          // the rider's rotation that copy wrote
    bool copied_ = false;
};

}  // namespace game
