#include "game/level_objects/activeObject.h"

#include "engine/core/SceneObject.h"

namespace game {

void activeObject::onEnable() {
    // Without a child there is nothing to hide (the content check reports it).
    if (transform().childCount() == 0) return;
    engine::SceneObject& child = transform().getChild(0)->object();
    child.setActive(false);
    startCoroutine(showAgain(&child));
}

engine::Sequence activeObject::showAgain(engine::Ref<engine::SceneObject> child) {
    co_await engine::WaitForSeconds{kHiddenSeconds};
    if (engine::SceneObject* c = child.get()) c->setActive(true);
}

}  // namespace game
