/*
 * Both ways into a fall, the trigger and startFall(), lead to one coroutine that shows the notice,
 * waits and then asks the controller found in awake() for the put-back.
 */
#include "game/level_objects/positionReset.h"

#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/tween/TweenAnimation.h"
#include "game/gameplay/ZLT_GameController.h"

namespace game {

void positionReset::awake() { _GameController = object().scene()->findObjectOfType<ZLT_GameController>(); }

void positionReset::onTriggerEnter(engine::Collider& other) {
    if (other.tag() != tagTOFall) return;
    startFall();
}

void positionReset::startFall() {
    if (fallen) return;
    // Set before the coroutine starts, so further contacts during the wait stop at the check above
    // and start no second reset.
    fallen = true;
    startCoroutine(fallenReset());
}

engine::Sequence positionReset::fallenReset() {
    if (ZLT_GameController* controller = _GameController.get()) {
        if (engine::SceneObject* notice = controller->Game_Elements.resetTrigger.get()) {
            notice->setActive(true);
            if (auto* animation = notice->getComponent<engine::TweenAnimation>()) animation->play();
        }
    }
    // Scaled waits: a paused game holds the put-back, slow motion stretches it.
    co_await engine::WaitForSeconds{waitForReset};
    // The waits add up: a waitForReset of 1 gives 4.5 scaled seconds.
    co_await engine::WaitForSeconds{kExtraWait};
    if (!fallen) co_return;  // something put the bike back already
    if (ZLT_GameController* controller = _GameController.get()) controller->Reset_Player();
}

}  // namespace game
