/*
 * Feeds each physics step and both frame phases into the tween package, whose global state it also
 * clears on destruction, so no tween outlives the system.
 */
#include "engine/tween/TweenSystem.h"

#include "engine/core/Time.h"
#include "engine/tween/Tween.h"

namespace engine {

TweenSystem::TweenSystem() { tween::reset(); }
TweenSystem::~TweenSystem() { tween::reset(); }

void TweenSystem::fixedStep(float dt) { tween::update(tween::UpdateMode::Fixed, dt); }
void TweenSystem::afterUpdate() { tween::update(tween::UpdateMode::Normal, Time::deltaTime); }
void TweenSystem::afterLateUpdate() { tween::update(tween::UpdateMode::Late, Time::deltaTime); }

}  // namespace engine
