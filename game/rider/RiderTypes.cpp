/*
 * Gathers the registration of the animation components and the three rider behaviours, so a single
 * call covers everything an animated rider's scripts need.
 */
#include "game/rider/RiderTypes.h"

#include "engine/anim/Animator.h"
#include "engine/core/Reflect.h"
#include "game/rider/BikeAnimation2.h"
#include "game/rider/BikerAnim.h"
#include "game/rider/danceEnd.h"

namespace game {

void registerRiderTypes() {
    engine::registerAnimComponents();  // every rider plays through an Animator
    engine::registerComponent<BikerAnim>();
    engine::registerComponent<BikeAnimation2>();
    engine::registerComponent<danceEnd>();
}

}  // namespace game
