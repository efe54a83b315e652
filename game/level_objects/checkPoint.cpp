#include "game/level_objects/checkPoint.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "game/SceneNames.h"
#include "game/gameplay/ZLT_GameController.h"

namespace game {

void checkPoint::onEnable() {
    // Looked up again at every enabling; the cleared latch is kept.
    pressFx = object().scene()->find(names::kButtonPress);
    _GameController = object().scene()->findObjectOfType<ZLT_GameController>();
}

void checkPoint::onTriggerEnter(engine::Collider& other) {
    engine::log::info("{}", other.tag());
    if (!other.compareTag(tags::kPlayerCollider)) return;
    if (checkPointClear) return;
    checkPointClear = true;

    ZLT_GameController* controller = _GameController.get();
    if (!controller) return;  // a level without its controller is an authoring error
    if (resetPosition) controller->resetPosition = resetPosition;
    if (!finishPoint)
        if (engine::Text* notice = controller->Game_Elements.pickCheckpoint.get()) notice->object().setActive(true);
    if (engine::SceneObject* fx = pressFx.get())
        if (auto* source = fx->getComponent<engine::AudioSource>())
            source->playOneShot(controller->audioClipcheckPoint);
    if (finishPoint) {
        // Run by this checkpoint: it ends with the checkpoint's object; the controller's own
        // equivalent (started by Disable_GameComplete_Data) covers that case.
        startCoroutine(controller->StopBike());
        controller->Disable_GameComplete_Data();
    }
    controller->LevelSpecificDecisions();
}

}  // namespace game
