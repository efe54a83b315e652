/*
 * Turns one finger's press and drag into a stick position for the input package. Press and drag
 * both go through follow(), which sets value_ and then calls publish(); release, disabling and a
 * changed touch epoch all end in letGo(). pointer_ decides whose events count.
 */
#include "engine/ui/TouchJoystick.h"

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

void TouchJoystick::awake() {
    if (!knob && object().transform().childCount() > 0)
        knob = object().transform().getChild(0)->object().getComponent<RectTransform>();
}

void TouchJoystick::update() {
    // Focus loss let go of everything in the input package; the finger's own release may never
    // come, so the stick lets go too.
    if (pointer_ >= 0 && epoch_ != Input::touchEpoch()) letGo();
}

// Disabled behaviours get no pointer events, so a later onPointerUp would not arrive to end the
// hold.
void TouchJoystick::onDisable() { letGo(); }

void TouchJoystick::onPointerDown(PointerEventData& e) {
    if (pointer_ >= 0 && pointer_ != e.pointerId) return;  // another finger has it
    pointer_ = e.pointerId;
    epoch_ = Input::touchEpoch();
    follow(e);
}

void TouchJoystick::onDrag(PointerEventData& e) {
    if (e.pointerId == pointer_) follow(e);
}

void TouchJoystick::onPointerUp(PointerEventData& e) {
    if (e.pointerId == pointer_) letGo();
}

void TouchJoystick::follow(const PointerEventData& e) {
    const RectTransform* area = object().getComponent<RectTransform>();
    if (!area) return;
    Vec2 local(0.0f);
    if (!screenPointToLocalPointInRectangle(*area, e.position, e.pressEventCamera, local)) return;
    const Rect r = area->rect();
    const Vec2 half = r.size() * 0.5f;
    if (half.x <= 0 || half.y <= 0) return;
    // Each axis is scaled by its own half extent: a 200 by 100 area touched 100 right and 50 up of
    // its centre gives (1, 1), cut to about (0.71, 0.71), which puts the knob near (71, 35).
    Vec2 v = (local - r.center()) / half;
    if (glm::length(v) > 1.0f) v = glm::normalize(v);
    value_ = v;
    if (knob) knob->anchoredPosition = v * half;
    publish();
}

void TouchJoystick::publish() {
    if (!horizontalAxis.empty()) Input::setTouchAxis(owner(), horizontalAxis, value_.x);
    if (!verticalAxis.empty()) Input::setTouchAxis(owner(), verticalAxis, value_.y);
    auto key = [&](const std::string& name, bool down) {
        if (!name.empty()) Input::setTouchKey(owner(), name, down);
    };
    // Sent on each follow, false included, so dragging back to the threshold lets a key go.
    key(rightKey, value_.x > keyThreshold);
    key(leftKey, value_.x < -keyThreshold);
    key(upKey, value_.y > keyThreshold);
    key(downKey, value_.y < -keyThreshold);
}

void TouchJoystick::letGo() {
    pointer_ = -1;
    value_ = Vec2(0.0f);
    if (knob) knob->anchoredPosition = Vec2(0.0f);
    Input::releaseTouch(owner());
}

}  // namespace engine
