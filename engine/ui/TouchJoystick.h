#pragma once
// An on-screen stick of the touch-input package. It sits on the UI element whose rectangle is the
// stick's area; the finger that pressed it drags the knob, clamped to the area, and the stick's
// position (-1 .. 1 each way, length at most 1) goes to two named virtual axes, and optionally
// presses a key per direction once that direction passes a threshold. It follows one finger at a
// time, so two fingers can work two sticks; letting go returns everything to 0.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class RectTransform;

class TouchJoystick : public Behaviour,
                      public PointerDownHandler,
                      public PointerUpHandler,
                      public InitializePotentialDragHandler,
                      public DragHandler {
public:
    ENGINE_TYPE(TouchJoystick)

    std::string horizontalAxis = "Horizontal";  // sideways, positive right; empty writes none
    std::string verticalAxis = "Vertical";      // positive up; empty writes none
    // Keys held while the stick is pushed past keyThreshold that way; empty names press nothing.
    std::string upKey, downKey, leftKey, rightKey;
    float keyThreshold = 0.5f;  // (stick units, 0 .. 1)
    // Follows the finger; anchored at the area's centre. The first child's rectangle when empty.
    Ref<RectTransform> knob;

    template <class V> void reflect(V& v) {
        v.field("horizontalAxis", horizontalAxis);
        v.field("verticalAxis", verticalAxis);
        v.field("upKey", upKey);
        v.field("downKey", downKey);
        v.field("leftKey", leftKey);
        v.field("rightKey", rightKey);
        v.field("keyThreshold", keyThreshold);
        v.field("knob", knob);
        v.property("value", &TouchJoystick::value);
        v.property("pointerId", &TouchJoystick::pointerId);
    }

    Vec2 value() const { return value_; }
    int pointerId() const { return pointer_; }  // -1 while no finger holds the stick

    void awake() override;
    void update() override;
    void onDisable() override;
    void onPointerDown(PointerEventData& e) override;
    void onPointerUp(PointerEventData& e) override;
    void onDrag(PointerEventData& e) override;
    // The knob follows from the first pixel.
    void onInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }

private:
    void follow(const PointerEventData& e);
    void publish();
    void letGo();
    uintptr_t owner() const { return reinterpret_cast<uintptr_t>(this); }

    Vec2 value_{0.0f};
    int pointer_ = -1;
    uint64_t epoch_ = 0;  // the input package's release count when the finger went down
};

}  // namespace engine
