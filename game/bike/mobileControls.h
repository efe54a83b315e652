#pragma once
// The game's own on-screen controls: a right joystick area (steering and throttle), a left one
// (rider's weight) and buttons recognised by the name of the object under the pointer. It sits
// on the UI element that receives the pointer events; the joystick backgrounds and the buttons
// are UI elements below it.
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEvents.h"
#include "game/bike/controlHub.h"

namespace game {

class mobileControls : public engine::Behaviour,
                       public engine::PointerDownHandler,
                       public engine::PointerUpHandler,
                       public engine::DragHandler,
                       public engine::InitializePotentialDragHandler {
public:
    ENGINE_TYPE(mobileControls)

    engine::Ref<engine::Image> bgImgJoyRight;
    engine::Ref<engine::Image> bgImgJoyLeft;
    engine::Ref<engine::Image> joystickImg;      // knob: the image on the first child of bgImgJoyRight
    engine::Ref<engine::Image> joystickImgLeft;  // knob: the image on the first child of bgImgJoyLeft
    engine::Vec3 inputVector{0.0f};              // right stick: x sideways, y 0, z forward
    engine::Vec3 inputVectorLeft{0.0f};          // left stick, same layout
    bool rearBrakeOn = false;                    // carried, not used
    bool restartBike = false;                    // carried, not used
    engine::Ref<engine::SceneObject> ctrlHub;
    engine::Ref<controlHub> outsideControls;

    // Screen y (px, from the bottom) below which the left half acts as the weight stick.
    static constexpr float kLeftStickTop = 170.0f;

    void start() override;
    void onPointerDown(engine::PointerEventData& e) override;
    void onPointerUp(engine::PointerEventData& e) override;
    void onDrag(engine::PointerEventData& e) override;
    // Sticks follow the finger from the first pixel.
    void onInitializePotentialDrag(engine::PointerEventData& e) override { e.useDragThreshold = false; }

    template <class V> void reflect(V& v) {
        v.field("bgImgJoyRight", bgImgJoyRight);
        v.field("bgImgJoyLeft", bgImgJoyLeft);
        v.field("joystickImg", joystickImg);
        v.field("joystickImgLeft", joystickImgLeft);
        v.field("inputVector", inputVector);
        v.field("inputVectorLeft", inputVectorLeft);
        v.field("rearBrakeOn", rearBrakeOn);
        v.field("restartBike", restartBike);
        v.field("ctrlHub", ctrlHub);
        v.field("outsideControls", outsideControls);
    }

private:
    // One stick's arithmetic; false (nothing changed) when the point cannot be converted.
    static bool moveStick(engine::Image& background, engine::Image* knob, engine::Vec2 screenPx,
                          const engine::Component* camera, engine::Vec3& vector);
    static void centreKnob(engine::Image* knob);
};

}  // namespace game
