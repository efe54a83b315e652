/*
 * Waits out timeToSetActive in a coroutine, then applies the requested state; onEnable always
 * requests false, hiding the object.
 */
#include "game/level_objects/SetActive.h"

#include "engine/core/SceneObject.h"

namespace game {

void SetActive::onEnable() { Setactive(false); }

void SetActive::Setactive(bool value) { startCoroutine(switchLater(value)); }

engine::Sequence SetActive::switchLater(bool value) {
    co_await engine::WaitForSeconds{timeToSetActive};
    object().setActive(value);
}

}  // namespace game
