/*
 * Turns touches on the on-screen sticks and buttons into values in the shared control record.
 * start() finds the record and the two knobs; a press on the stick area goes through onDrag(),
 * which picks a stick by the finger's screen position and lets moveStick() work out the vector and
 * move the knob. Values stay in the record between events until onPointerUp() clears them, apart
 * from the stability toggle.
 */
#include "game/bike/mobileControls.h"

#include "engine/core/App.h"
#include "engine/core/Screen.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "game/SceneNames.h"

namespace game {

using engine::Vec2;
using engine::Vec3;

namespace {
// The knob must be the first child of its background. Without one the result is null and the stick
// still works, with no knob to move.
engine::Image* firstChildImage(engine::Image* background) {
    if (!background || background->transform().childCount() == 0) return nullptr;
    return background->transform().getChild(0)->object().getComponent<engine::Image>();
}
}  // namespace

void mobileControls::start() {
    ctrlHub = engine::App::current().find(names::kGameScenario);
    outsideControls = ctrlHub ? ctrlHub->getComponent<controlHub>() : nullptr;
    joystickImg = firstChildImage(bgImgJoyRight.get());
    joystickImgLeft = firstChildImage(bgImgJoyLeft.get());
}

// In a 200 by 200 area, local (-50, 150) gives x 0.5 and z 0.5, and the knob moves to (50, 50).
bool mobileControls::moveStick(engine::Image& background, engine::Image* knob, Vec2 screenPx,
                               const engine::Component* camera, Vec3& vector) {
    engine::RectTransform& rect = background.rectTransform();
    Vec2 local(0.0f);
    if (!engine::screenPointToLocalPointInRectangle(rect, screenPx, camera, local)) return false;
    const engine::Rect r = rect.rect();
    const Vec2 p(local.x / r.width, local.y / r.height);
    // With the pivot at the bottom-right corner this maps the area onto -1 .. 1 on both axes.
    vector = Vec3(p.x * 2.0f + 1.0f, 0.0f, p.y * 2.0f - 1.0f);
    // Limits the stick to a circle: the corner (1, 1) becomes about (0.71, 0.71), so a diagonal
    // never gives full throttle and full steering together.
    if (glm::length(vector) > 1.0f) vector = glm::normalize(vector);
    if (knob) knob->rectTransform().anchoredPosition = Vec2(vector.x * (r.width / 2.0f), vector.z * (r.height / 2.0f));
    return true;
}

void mobileControls::centreKnob(engine::Image* knob) {
    if (knob) knob->rectTransform().anchoredPosition = Vec2(0.0f);
}

void mobileControls::onDrag(engine::PointerEventData& e) {
    controlHub& hub = *outsideControls;
    const float halfWidth = static_cast<float>(engine::Screen::width / 2);
    Vec2 unused(0.0f);

    // The converted point is not used; the call only asks whether conversion works, and the screen
    // half picks the stick. A finger exactly on the middle line moves neither.
    if (engine::screenPointToLocalPointInRectangle(bgImgJoyRight->rectTransform(), e.position, e.pressEventCamera,
                                                   unused) &&
        e.position.x > halfWidth) {
        moveStick(*bgImgJoyRight, joystickImg.get(), e.position, e.pressEventCamera, inputVector);
        hub.Vertical = inputVector.z;
        hub.Horizontal = inputVector.x;
    }
    if (engine::screenPointToLocalPointInRectangle(bgImgJoyLeft->rectTransform(), e.position, e.pressEventCamera,
                                                   unused) &&
        e.position.x < halfWidth && e.position.y < kLeftStickTop) {
        moveStick(*bgImgJoyLeft, joystickImgLeft.get(), e.position, e.pressEventCamera, inputVectorLeft);
        hub.VerticalMassShift = inputVectorLeft.z;
        hub.HorizontalMassShift = inputVectorLeft.x;
    }
}

void mobileControls::onPointerDown(engine::PointerEventData& e) {
    controlHub& hub = *outsideControls;
    const std::string* name = e.hitObject ? &e.hitObject->name : nullptr;
    auto is = [&](const char* n) { return name && *name == n; };
    // A press already sets the stick, before the finger has moved.
    if (is("Stick")) onDrag(e);
    if (is("Button_X")) hub.rearBrakeOn = true;
    if (is("Button_R")) hub.restartBike = true;
    if (is("Button_Rf")) hub.fullRestartBike = true;
    if (is("Button_E")) hub.ESPMode = !hub.ESPMode;
    if (is("Button_rev")) hub.reverse = true;
}

void mobileControls::onPointerUp(engine::PointerEventData&) {
    // Any finger lifting lets go of everything, even a stick another finger still holds.
    controlHub& hub = *outsideControls;
    inputVector = Vec3(0.0f);
    inputVectorLeft = Vec3(0.0f);
    centreKnob(joystickImg.get());
    centreKnob(joystickImgLeft.get());
    hub.rearBrakeOn = false;
    hub.restartBike = false;
    hub.fullRestartBike = false;
    hub.reverse = false;
    hub.Vertical = 0;
    hub.Horizontal = 0;
    hub.VerticalMassShift = 0;
    hub.HorizontalMassShift = 0;
}

}  // namespace game
