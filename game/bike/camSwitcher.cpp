/*
 * Keeps the chase camera on its target once per frame, after the frame's other updates. start()
 * looks up the input record and selects the back camera; lateUpdate() confirms that choice, then
 * works out field of view, position and rotation in that order. Heading and height are smoothed
 * from the camera's own transform, so whatever else moves the camera also shifts the next frame's
 * starting point. Roll is smoothed from currentTargetAngle instead.
 */
#include "game/bike/camSwitcher.h"

#include "engine/core/App.h"
#include "engine/core/Time.h"
#include "engine/physics/RigidBody.h"
#include "game/SceneNames.h"
#include "game/bike/BikeRules.h"

namespace game {

using engine::Vec3;
namespace math = engine::math;

void camSwitcher::start() {
    ctrlHub = engine::App::current().find(names::kGameScenario);
    outsideControls = ctrlHub ? ctrlHub->getComponent<controlHub>() : nullptr;
    backCamera->setEnabled(true);
    if (aroundCamera) aroundCamera->setEnabled(false);
    currentCamera = backCamera;
    if (auto* body = getComponent<engine::RigidBody>()) body->setFreezeRotation(true);
    currentTargetAngle = cameraTarget->transform().eulerAngles().z;
}

void camSwitcher::showBackCamera() {
    backCamera->setEnabled(true);
    backCamera->object().setActive(true);
    if (aroundCamera) {
        aroundCamera->setEnabled(false);
        // Both cameras may sit on one object; switching that object off would take the back camera
        // with it.
        if (&aroundCamera->object() != &backCamera->object()) aroundCamera->object().setActive(false);
    }
    currentCamera = backCamera;
}

void camSwitcher::lateUpdate() {
    // The followed object can go at run time (a bike swapped for its ragdoll, a scene tearing
    // down): the camera then holds where it is instead of reading a dead target.
    if (!cameraTarget || !outsideControls) return;
    const float dt = engine::Time::deltaTime;
    const float v = outsideControls->Vertical;
    showBackCamera();
    engine::Camera& cam = *currentCamera;

    // Field of view: the throttle widens it, and it drifts back to 60 by 10° per second.
    float fov = cam.fieldOfView;
    fov += v * 10.0f * dt;
    if (fov > 85.0f) fov = 85.0f;
    if (fov < 50.0f) fov = 50.0f;
    // The throttle and this drift share the 10° rate: at full throttle they add up to 20° per
    // second below 60 and cancel out above it.
    if (fov < 60.0f) fov += 10.0f * dt;
    if (fov > 60.0f) fov -= 10.0f * dt;
    cam.fieldOfView = fov;

    engine::Transform& target = cameraTarget->transform();
    engine::Transform& self = cam.transform();
    const Vec3 targetPos = target.position();
    const Vec3 targetEuler = target.eulerAngles();
    const float wantedHeading = targetEuler.y;
    const float wantedHeight = targetPos.y + height;
    float currentHeading = self.eulerAngles().y;
    float currentHeight = self.position().y;

    // At 60 frames per second the factor is 0.4, so a 10° gap shrinks to 6° after one frame.
    currentHeading = math::lerpAngle(currentHeading, wantedHeading, 24.0f * dt);
    currentHeight = math::lerp(currentHeight, wantedHeight, 24.0f * dt);
    const engine::Quat heading = math::angleAxis(currentHeading, Vec3(0, 1, 0));

    Vec3 pos = targetPos;
    if (cameraAngle) {
        pos -= (tempHeight * Vec3(0, 0, 1)) * dist;
    } else {
        tempHeight = heading;
        pos -= (heading * Vec3(0, 0, 1)) * dist;
    }
    pos.y = currentHeight;

    // This runs while the angle is held too, so a release picks up the current roll, not the held
    // one.
    currentTargetAngle = bikeRules::cameraRoll(targetEuler.z, currentTargetAngle);

    engine::Quat rotation;
    if (cameraAngle) {
        rotation = math::fromEuler(height * 10.0f, currentTempAngle, currentTempTaget);
    } else {
        currentTempTaget = currentTargetAngle;
        currentTempAngle = currentHeading;
        rotation = math::fromEuler(height * 10.0f, currentHeading, currentTargetAngle);
    }
    self.setPositionAndRotation(pos, rotation);
}

}  // namespace game
