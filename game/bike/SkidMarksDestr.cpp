/*
 * Runs the life of one skid-mark copy: update ages and fades it until retire ends it, and relay
 * starts it over when the pool lays it again.
 */
#include "game/bike/SkidMarksDestr.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "game/bike/BikeSkid.h"

namespace game {

void SkidMarksDestr::takeMaterial() {
    // The starting alpha is read once only; reading it again on a relay would take the faded value
    // as the new start.
    if (hasMaterial_) return;
    hasMaterial_ = true;
    skidMat = object().getComponentInChildren<engine::MeshRenderer>(true);
    if (engine::MeshRenderer* r = skidMat.get()) startAlpha_ = r->material.color.a;
}

void SkidMarksDestr::start() {
    takeMaterial();
    age_ = 0;
}

void SkidMarksDestr::relay() {
    takeMaterial();
    age_ = 0;
    if (engine::MeshRenderer* r = skidMat.get()) {
        r->material.color.a = startAlpha_;
        r->setEnabled(true);
    }
    setEnabled(true);
}

void SkidMarksDestr::update() {
    age_ += engine::Time::deltaTime;
    if (age_ >= static_cast<float>(destoryThisTime)) {
        retire();
        return;
    }
    // The step is per update, not per second: with the defaults, 3 s at 60 updates per second
    // removes about 0.18.
    if (engine::MeshRenderer* r = skidMat.get()) r->material.color.a = std::max(0.0f, r->material.color.a - alphaFade);
}

void SkidMarksDestr::retire() {
    if (!pool_) {
        object().scene()->destroy(object());
        return;
    }
    // Switched off rather than deactivated: a copy laid sixty times a second must not allocate.
    if (engine::MeshRenderer* r = skidMat.get()) r->setEnabled(false);
    // Stops the ageing and makes onGround false until relay enables it again.
    setEnabled(false);
}

}  // namespace game
