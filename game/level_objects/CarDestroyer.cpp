/*
 * Destroys the object carrying this component, not the car, when a collider tagged as an enemy
 * enters.
 */
#include "game/level_objects/CarDestroyer.h"

#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "game/SceneNames.h"

namespace game {

void CarDestroyer::onTriggerEnter(engine::Collider& other) {
    if (other.compareTag(tags::kEnemy)) object().scene()->destroy(object());
}

}  // namespace game
