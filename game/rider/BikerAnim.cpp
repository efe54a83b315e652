/*
 * Drives a rider's animator from the control hub and the bike's state, and swaps him for a ragdoll
 * when the bike crashes. start resolves the hub, the animator and the bike controller; update then
 * follows a joint, eases lean and shift, handles restart and crash, and picks the look target and
 * layer weights. onAnimatorIK applies the grips and that look target. bikerLeanAngle and
 * bikerMoveAlong persist between frames and are changed by both the input step and the return
 * step, while ragdollLaunched allows one ragdoll until a restart.
 */
#include "game/rider/BikerAnim.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/RigidBody.h"
#include "game/SceneNames.h"

namespace game {

using engine::Vec3;
namespace math = engine::math;

namespace {
// Within this many degrees of level on both roll and pitch the bike counts as upright.
bool uprightAngle(float degrees) { return degrees <= 10.0f || degrees >= 350.0f; }
}  // namespace

// Rounds to one decimal: 2.79 m/s is 10.044 km/h, which becomes 100.44, then 100, then 10.0. The
// whole vector counts, so falling adds to the speed.
float BikerAnim::roundedSpeedKmh(const Vec3& velocity) {
    return static_cast<float>(math::roundToInt(glm::length(velocity) * 3.6f * 10.0f)) / 10.0f;
}

void BikerAnim::start() {
    ctrlHub = engine::App::current().find(names::kGameScenario);
    outsideControls = ctrlHub ? ctrlHub->getComponent<controlHub>() : nullptr;
    myAnimator = getComponent<engine::Animator>();
    // Gives the IK callback a look point before the first update has chosen one.
    lookPoint = camPoint;
    bikeController = bikeRideOn ? bikeRideOn->getComponent<BikeController>() : nullptr;
    if (myAnimator) myAnimator->setLayerWeight(rider::kReverseLayer, 0);
    // A missing hub or controller is only logged; update then stops after copying the joint's
    // rotation.
    if (!outsideControls)
        engine::log::warning("BikerAnim on '{}': no \"gameScenario\" with a controlHub", object().name);
    if (!bikeController) engine::log::warning("BikerAnim on '{}': bikeRideOn carries no BikeController", object().name);
}

void BikerAnim::send(const char* parameter, float value) {
    if (myAnimator) myAnimator->setFloat(parameter, value);
}

void BikerAnim::update() {
    if (!fakeCharPhysJoint) return;
    // Runs ahead of the check below, so the rider follows the joint even without a hub or
    // controller.
    copyJointRotation();
    if (!outsideControls || !bikeController) return;
    const float dt = engine::Time::deltaTime;
    leanAndShift(dt);
    restartIfAsked();
    bikerComeback();
    // crashed may stay set for many frames; ragdollLaunched keeps each of them from launching
    // another ragdoll.
    if (bikeRideOn->name == names::kRigidBike && bikeController->crashed && !ragdollLaunched) createRagDoll();
    chooseLookTarget();
    speedLayers();
}

// Through Euler angles, as the rider always took it (the round trip rounds). The joint rarely turns:
// while neither it nor the rider moved since the last copy, copying again would write the same bits.
void BikerAnim::copyJointRotation() {
    const engine::Quat from = fakeCharPhysJoint->transform().localRotation();
    engine::Transform& self = transform();
    // Compares bits, not values: 0 and -0 count as different, which costs no more than a needless
    // copy.
    auto same = [](const engine::Quat& a, const engine::Quat& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (copied_ && same(from, copiedFrom_) && same(self.localRotation(), copiedTo_)) return;
    self.setLocalEulerAngles(math::toEuler(from));
    copiedFrom_ = from;
    // Read back after the write because the Euler round trip can alter the bits; comparing the
    // rider with the joint's own rotation might then never match.
    copiedTo_ = self.localRotation();
    copied_ = true;
}

// Each input pushes its value toward the control; throttle alone never raises moveAlong.
void BikerAnim::leanAndShift(float dt) {
    const controlHub& hub = *outsideControls;
    float& lean = bikerLeanAngle;
    float& along = bikerMoveAlong;
    // Lean moves 8 per second and stops at the control's value. With Horizontal at -0.5 and dt
    // 0.02 it goes 0, -0.16, -0.32, -0.48, -0.5. A lean already beyond the control is set to it in
    // one step.
    if (hub.Horizontal < 0 && lean > -1) {
        lean -= 8 * dt;
        if (lean < hub.Horizontal) lean = hub.Horizontal;
        send("lean", lean);
    }
    if (hub.Horizontal > 0 && lean < 1) {
        lean += 8 * dt;
        if (lean > hub.Horizontal) lean = hub.Horizontal;
        send("lean", lean);
    }
    // Only a cap: with Vertical at 0.3 a shift of 0.8 drops to 0.3, while one of -0.5 stays.
    if (hub.Vertical > 0 && along < 1) {
        if (along > hub.Vertical) along = hub.Vertical;
        send("moveAlong", along);
    }
    if (hub.Vertical < 0 && along > -1) {
        along -= 3 * dt;
        if (along < hub.Vertical) along = hub.Vertical;
        send("moveAlong", along);
    }
    // Works on the same lean after the steering did, so both pressed fully the same way add up: at
    // dt 0.02 the lean moves 0.16 + 0.12 = 0.28 until it reaches the limit.
    if (hub.HorizontalMassShift < 0 && lean > -1) {
        lean -= 6 * dt;
        if (lean < hub.HorizontalMassShift) lean = hub.HorizontalMassShift;
        send("lean", lean);
    }
    if (hub.HorizontalMassShift > 0 && lean < 1) {
        lean += 6 * dt;
        if (lean > hub.HorizontalMassShift) lean = hub.HorizontalMassShift;
        send("lean", lean);
    }
    // Unlike Vertical above, this input also raises the shift, by 3 per second up to its own
    // value.
    if (hub.VerticalMassShift > 0 && along < 1) {
        along += 3 * dt;
        if (along > hub.VerticalMassShift) along = hub.VerticalMassShift;
        send("moveAlong", along);
    }
    if (hub.VerticalMassShift < 0 && along > -1) {
        along -= 3 * dt;
        if (along < hub.VerticalMassShift) along = hub.VerticalMassShift;
        send("moveAlong", along);
    }
}

void BikerAnim::restartIfAsked() {
    if (!outsideControls->restartBike) return;
    // The copy is looked up by name, not through ragdoll_, so it is removed only if its name
    // matches kRagdollCopyName.
    if (engine::SceneObject* copy = engine::App::current().find(rider::kRagdollCopyName)) copy->scene()->destroy(*copy);
    // Brings back the bones that createRagDoll hid.
    if (engine::Transform* hips = transform().find(rider::kHips)) hips->object().setActive(true);
    ragdollLaunched = false;
    ragdoll_.reset();
}

// Without input, lean and shift step back toward 0; the second check undoes a step that
// overshot, so each comes to rest within one step of 0 rather than at 0.
void BikerAnim::bikerComeback() {
    if (!outsideControls) return;
    const controlHub& hub = *outsideControls;
    const float dt = engine::Time::deltaTime;
    // Either input on this axis holds off the return, so it never works against leanAndShift.
    if (hub.Horizontal == 0 && hub.HorizontalMassShift == 0) {
        if (bikerLeanAngle > 0) {
            bikerLeanAngle -= 6 * dt;
            send("lean", bikerLeanAngle);
        }
        // At dt 0.02 a step is 0.12: a lean of 0.05 goes to -0.07 above and back to 0.05 here,
        // where it rests.
        if (bikerLeanAngle < 0) {
            bikerLeanAngle += 6 * dt;
            send("lean", bikerLeanAngle);
        }
    }
    if (hub.Vertical == 0 && hub.VerticalMassShift == 0) {
        if (bikerMoveAlong > 0) {
            bikerMoveAlong -= 2 * dt;
            send("moveAlong", bikerMoveAlong);
        }
        if (bikerMoveAlong < 0) {
            bikerMoveAlong += 2 * dt;
            send("moveAlong", bikerMoveAlong);
        }
    }
}

void BikerAnim::chooseLookTarget() {
    // Decided afresh every frame, so the look returns to camPoint once the rider leaves the radius
    // or the point is switched off.
    if (poi01 && poi01->activeInHierarchy() &&
        glm::length(transform().position() - poi01->transform().position()) < distanceToPoi)
        lookPoint = poi01;
    else lookPoint = camPoint;
}

void BikerAnim::speedLayers() {
    // The cases below need not cover every state. A slow bike in reverse with EngineRPM at -2 or
    // more matches none and keeps its weights from earlier frames.
    engine::Animator* anim = myAnimator.get();
    const engine::RigidBody* body = bikeRideOn->getComponent<engine::RigidBody>();
    const float speed = roundedSpeedKmh(body ? body->velocity() : Vec3(0.0f));
    const BikeController& bike = *bikeController;
    if (speed <= rider::kSlowSpeedKmh && !bike.isReverseOn) {
        reverseSpeed = 0;
        send("reverseSpeed", reverseSpeed);
        // uprightAngle expects angles from 0 to 360, so 355 passes as 5 degrees of tilt and 340
        // does not. The weight falls linearly with speed: 1 at standstill, 0.5 at half the limit,
        // 0 at the limit. A tilted bike keeps the weight it had.
        const Vec3 e = bikeRideOn->transform().localEulerAngles();
        if (anim && uprightAngle(e.z) && uprightAngle(e.x))
            anim->setLayerWeight(rider::kSlowSpeedLayer, (rider::kSlowSpeedKmh - speed) / rider::kSlowSpeedKmh);
    }
    if (speed <= rider::kSlowSpeedKmh && bike.isReverseOn && bike.EngineRPM < -2) {
        if (anim) {
            anim->setLayerWeight(rider::kSlowSpeedLayer, 0);
            anim->setLayerWeight(rider::kReverseLayer, 1);
        }
        reverseSpeed = bike.bikeSpeed / 3;
        send("reverseSpeed", reverseSpeed);
        // Capped after sending: a bikeSpeed of 6 sends 2 as the parameter but plays the animation
        // at speed 1.
        if (reverseSpeed > 1) reverseSpeed = 1;
        if (anim) anim->speed = reverseSpeed;
        return;
    }
    if (speed > rider::kSlowSpeedKmh && bike.EngineRPM > 0) {
        reverseSpeed = 0;
        send("reverseSpeed", reverseSpeed);
        if (anim) {
            anim->setLayerWeight(rider::kSlowSpeedLayer, 0);
            anim->setLayerWeight(rider::kReverseLayer, 0);
            // Undoes the playback speed that the reverse case set.
            anim->speed = 1;
        }
    }
}

void BikerAnim::onAnimatorIK(int /*layerIndex*/) {
    engine::Animator* anim = myAnimator.get();
    if (!anim) return;
    using engine::AvatarIKGoal;
    // One weight serves both position and rotation. A hand without a target is not pinned at all,
    // so its goal stays untouched.
    auto pin = [anim](AvatarIKGoal goal, const engine::SceneObject& target, float weight) {
        anim->setIKPositionWeight(goal, weight);
        anim->setIKRotationWeight(goal, weight);
        anim->setIKPosition(goal, target.transform().position());
        anim->setIKRotation(goal, target.transform().rotation());
    };
    if (IK_rightHandTarget) pin(AvatarIKGoal::RightHand, *IK_rightHandTarget, static_cast<float>(IK_rightWeight));
    if (IK_leftHandTarget) pin(AvatarIKGoal::LeftHand, *IK_leftHandTarget, static_cast<float>(IK_leftWeight));
    if (lookPoint) anim->setLookAtPosition(lookPoint->transform().position());
    anim->setLookAtWeight(0.5f);
}

// The grips and look points normally sit on the bike or in the level; one placed on the rider
// himself would move with the pose it steers.
bool BikerAnim::goalsIgnorePose() const {
    // An unset target counts as outside, since it takes no part in steering the pose.
    auto outside = [this](const engine::Ref<engine::SceneObject>& target) {
        return !target || !target->transform().isChildOf(transform());
    };
    return outside(IK_rightHandTarget) && outside(IK_leftHandTarget) && outside(lookPoint);
}

void BikerAnim::createRagDoll() {
    if (ragdollLaunched) return;
    std::array<engine::Quat, rider::kRagdollBones.size()> pose;
    // Remembers which rotations were really read, so that a bone missing on the rider keeps the
    // template's rotation in the copy.
    std::array<bool, rider::kRagdollBones.size()> found{};
    for (size_t i = 0; i < pose.size(); ++i) {
        if (engine::Transform* t = transform().find(rider::kRagdollBones[i])) {
            pose[i] = t->localRotation();
            found[i] = true;
        } else {
            engine::log::warning("BikerAnim on '{}': the rider has no bone '{}'", object().name,
                                 rider::kRagdollBones[i]);
        }
    }
    // Set before the template check, so that a missing template is logged once per crash and not
    // every frame.
    ragdollLaunched = true;
    if (!ragDoll) {
        // Nothing to fall: the rider stays in his last pose until the restart.
        engine::log::warning("BikerAnim on '{}': no ragdoll template, the rider stays on the bike", object().name);
        return;
    }
    // Hides the rider's own bones only after their pose has been read, so that he and the copy do
    // not show together.
    if (engine::Transform* hips = transform().find(rider::kHips)) hips->object().setActive(false);
    engine::SceneObject* copy = ragDoll.instantiate(transform().position(), transform().rotation());
    if (!copy) return;
    ragdoll_ = copy;
    for (size_t i = 0; i < pose.size(); ++i) {
        engine::Transform* t = copy->transform().find(rider::kRagdollBones[i]);
        if (!t) {
            engine::log::warning("ragdoll template '{}' has no bone '{}'", ragDoll.path(), rider::kRagdollBones[i]);
            continue;
        }
        // Local rotations carry over bone by bone, so the copy starts in the pose the rider had at
        // the crash.
        if (found[i]) t->setLocalRotation(pose[i]);
    }
    launchBodies(*copy);
}

// The copy leaves the bike at the bike's own speed, and never collides with the bike it sat in
// (it starts inside the bike's collider).
void BikerAnim::launchBodies(engine::SceneObject& copy) {
    std::vector<engine::RigidBody*> bodies;
    copy.getComponentsInChildren<engine::RigidBody>(bodies, true);
    if (bodies.empty()) {
        engine::log::warning("ragdoll template '{}' has no rigid bodies: the ragdoll cannot fall", ragDoll.path());
        return;
    }
    // The parts do not collide with one another either: joined neighbours overlap at their joints,
    // and contacts between the others cost more of a physics step than the ragdoll may take.
    for (size_t i = 0; i < bodies.size(); ++i)
        for (size_t k = i + 1; k < bodies.size(); ++k) bodies[i]->ignoreCollisionWith(*bodies[k]);
    engine::RigidBody* bike = bikeRideOn ? bikeRideOn->getComponent<engine::RigidBody>() : nullptr;
    for (engine::RigidBody* rb : bodies) {
        // Without a bike body there is no speed to hand over, and the parts keep the velocity they
        // came with.
        if (!bike) continue;
        rb->ignoreCollisionWith(*bike);
        // Taken at each part's own position, so the bike's spin counts too: at 2 rad/s a part 0.5
        // m from the axis gains 1 m/s.
        const Vec3 v = bike->pointVelocity(rb->transform().position());
        // A velocity that is not finite would spread into the part's position, so it is dropped
        // and the part keeps its own.
        if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) rb->setVelocity(v);
    }
}

}  // namespace game
