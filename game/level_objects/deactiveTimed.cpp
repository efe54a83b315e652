/*
 * Flies its object to the chase camera after a delay, then puts it back where it began and hides
 * it. onEnable records the pose and starts the wait, startFlight raises go, and lateUpdate moves
 * the object until it arrives.
 */
#include "game/level_objects/deactiveTimed.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "game/DeviceClass.h"
#include "game/gameplay/ZLT_GameController.h"

namespace game {

void deactiveTimed::onEnable() {
    initPosition = transform().position();
    rotation = transform().rotation();
    multiply = isLowEndDevice() ? kLowEndSpeed : kSpeed;
    startCoroutine(startFlight());
}

engine::Sequence deactiveTimed::startFlight() {
    co_await engine::WaitForSeconds{deactiveTime};
    go = true;
}

void deactiveTimed::lateUpdate() {
    if (!go) return;
    ZLT_GameController* controller = ZLT_GameController::_gameController.get();
    camSwitcher* chase = controller ? controller->bikeCamera.get() : nullptr;
    engine::Camera* camera = chase ? chase->backCamera.get() : nullptr;
    engine::SceneObject* bike = controller ? controller->player.get() : nullptr;
    if (!camera || !bike) return;  // outside a running level: nothing to fly at

    engine::Transform& t = transform();
    const engine::Vec3 target = camera->transform().position();
    const float dt = engine::Time::deltaTime;
    // moveTowards stops at the target instead of overshooting, which is why the exact
    // zero-distance test below can succeed.
    t.setPosition(engine::math::moveTowards(t.position(), target, multiply * dt));
    const engine::Vec3 toBike = bike->transform().position() - t.position();
    const engine::Vec3 forward = engine::math::rotateTowards(t.forward(), toBike, kTurnRate * dt, 0);
    t.setRotation(engine::math::lookRotation(forward, engine::Vec3(0, 1, 0)));
    if (glm::distance(target, t.position()) == 0.0f) {
        engine::log::info("{} reached the camera", object().name);
        // Cleared so that the next enabling waits deactiveTime again before flying.
        go = false;
        DeactiveObject();
    }
}

void deactiveTimed::DeactiveObject() {
    // Without this, the next onEnable would record the arrival point as the starting pose.
    transform().setPositionAndRotation(initPosition, rotation);
    object().setActive(false);
}

}  // namespace game
