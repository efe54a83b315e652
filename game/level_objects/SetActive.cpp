#include "game/level_objects/SetActive.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace game {

void SetActive::onEnable() { Setactive(false); }

void SetActive::Setactive(bool value) {
    waited = 0;
    pending = true;
    target = value;
}

void SetActive::update() {
    if (!pending) return;
    waited += engine::Time::deltaTime;  // scaled: a pause holds it
    if (waited < timeToSetActive) return;
    pending = false;
    object().setActive(target);
}

}  // namespace game
