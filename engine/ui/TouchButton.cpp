/*
 * Ties a set of virtual keys to the one pointer that pressed the button. The pointer's id marks
 * the hold, and the ways of ending it meet in letGo, which clears the id and releases the keys
 * under this object's owner id.
 */
#include "engine/ui/TouchButton.h"

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"

namespace engine {

void TouchButton::update() {
    // A changed epoch means the keys are already up, so the hold must end too.
    if (pointer_ >= 0 && epoch_ != Input::touchEpoch()) letGo();  // focus loss let go of the keys
}

void TouchButton::onDisable() { letGo(); }

void TouchButton::onPointerDown(PointerEventData& e) {
    if (pointer_ >= 0) return;  // already held by another finger
    pointer_ = e.pointerId;
    epoch_ = Input::touchEpoch();
    for (const std::string& k : keys) Input::setTouchKey(owner(), k, true);
    showTint(true);
}

void TouchButton::onPointerUp(PointerEventData& e) {
    if (e.pointerId == pointer_) letGo();
}

void TouchButton::onPointerExit(PointerEventData& e) {
    if (e.pointerId == pointer_) letGo();
}

void TouchButton::letGo() {
    // The tint is reset only after a real hold, so disabling an idle button leaves its graphic's
    // colour alone.
    if (pointer_ >= 0) showTint(false);
    pointer_ = -1;
    Input::releaseTouch(owner());
}

void TouchButton::showTint(bool pressed) {
    if (auto* g = object().getComponent<Graphic>()) g->tint = pressed ? pressedTint : Color{1, 1, 1, 1};
}

}  // namespace engine
