#include "game/level_objects/CarDestroyer.h"

#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"

namespace game {

void CarDestroyer::onTriggerEnter(engine::Collider& other) {
    if (other.compareTag("Enemy")) object().scene()->destroy(object());
}

}  // namespace game
