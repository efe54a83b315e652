/*
 * Reduces the interactable flag, hover, press and focus to one state and writes that state's
 * colour to the target graphic. The handlers and setters change their flag first and then call
 * applyTint, which works the state out afresh, so no stored state can go stale.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"

namespace engine {

void Selectable::setInteractable(bool on) {
    if (interactable_ == on) return;
    interactable_ = on;
    // Drops a press in progress, so switching the control back on does not bring it up as Pressed.
    if (!on) pointerDown_ = false;
    applyTint();
}

Selectable::State Selectable::currentState() const {
    // The order is the priority: disabled hides a press, and a press hides hover or focus.
    if (!isInteractable()) return State::Disabled;
    if (pointerDown_) return State::Pressed;
    if (pointerInside_ || focused_) return State::Highlighted;
    return State::Normal;
}

void Selectable::applyTint() {
    Graphic* g = targetGraphic.get();
    if (!g) return;
    Color c = colors.normalColor;
    switch (currentState()) {
        case State::Normal: c = colors.normalColor; break;
        case State::Highlighted: c = colors.highlightedColor; break;
        case State::Pressed: c = colors.pressedColor; break;
        case State::Disabled: c = colors.disabledColor; break;
    }
    const float m = colors.colorMultiplier;
    // The multiplier scales alpha too: at 2, a disabled alpha of 0.5 becomes 1.
    g->tint = {math::clamp01(c.r * m), math::clamp01(c.g * m), math::clamp01(c.b * m), math::clamp01(c.a * m)};
}

void Selectable::setFocused(bool on) {
    if (focused_ == on) return;
    focused_ = on;
    applyTint();
}

void Selectable::onPointerEnter(PointerEventData&) {
    pointerInside_ = true;
    applyTint();
}

void Selectable::onPointerExit(PointerEventData&) {
    pointerInside_ = false;
    applyTint();
}

void Selectable::onPointerDown(PointerEventData&) {
    if (!isInteractable()) return;
    pointerDown_ = true;
    applyTint();
}

void Selectable::onPointerUp(PointerEventData&) {
    pointerDown_ = false;
    applyTint();
}

void Selectable::awake() {
    if (!targetGraphic) targetGraphic = object().getComponent<Graphic>();
}

void Selectable::onEnable() { applyTint(); }

void Selectable::onDisable() {
    pointerInside_ = pointerDown_ = false;
    applyTint();  // reads as disabled while the object is off
}

}  // namespace engine
