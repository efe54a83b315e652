#include "game/level_objects/SetActive.h"

#include "engine/core/SceneObject.h"

namespace game {

void SetActive::onEnable() { startCoroutine(Setactive(false)); }

engine::Sequence SetActive::Setactive(bool value) {
    co_await engine::WaitForSeconds{timeToSetActive};
    object().setActive(value);
}

}  // namespace game
