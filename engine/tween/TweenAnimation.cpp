/*
 * Plays a local rotation from the pose saved on waking.
 */
#include "engine/tween/TweenAnimation.h"

#include "engine/core/Transform.h"

namespace engine {

void TweenAnimation::awake() { rest_ = transform().localRotation(); }

void TweenAnimation::onEnable() {
    if (playOnEnable) play();
}

void TweenAnimation::onDisable() { stop(); }

void TweenAnimation::play() {
    // Restores the rest pose first, because the new tween takes its end from the angles at
    // creation.
    stop();
    tween_ = tween::localRotateBy(transform(), rotation, duration).setEase(ease).setLoops(loops, loopType);
}

void TweenAnimation::stop() {
    tween_.kill();
    transform().setLocalRotation(rest_);
}

}  // namespace engine
