#pragma once
// A value in [minValue, maxValue] shown by a fill and a handle and set by pressing or dragging
// along the slider. Change listeners hear every change of the value, from code or from a drag.
#include "engine/core/Reflect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class RectTransform;

class Slider : public Selectable, public InitializePotentialDragHandler, public DragHandler {
public:
    ENGINE_TYPE(Slider)

    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
    ENGINE_NESTED_ENUM(Direction, LeftToRight, RightToLeft, BottomToTop, TopToBottom)

    Direction direction = Direction::LeftToRight;
    // Stretched to the value along the slider; its parent is the track the pointer maps onto.
    Ref<RectTransform> fillRect;
    // Placed at the value; when set, its parent is the track instead.
    Ref<RectTransform> handleRect;
    UiEvent<float> onValueChanged;

    template <class V> void reflect(V& v) {
        reflectSelectable(v);
        v.field("minValue", minValue_);
        v.field("maxValue", maxValue_);
        v.field("wholeNumbers", wholeNumbers_);
        v.field("value", value_);
        v.field("direction", direction);
        v.field("fillRect", fillRect);
        v.field("handleRect", handleRect);
        v.field("onValueChanged", onValueChanged.bindings);
        v.method("setValue", &Slider::setValue);
    }

    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    bool wholeNumbers() const { return wholeNumbers_; }
    float value() const { return value_; }
    float normalizedValue() const;
    void setMinValue(float v);
    void setMaxValue(float v);
    void setWholeNumbers(bool on);
    // Clamps (and rounds, with whole numbers); listeners hear it only when the value changed.
    void setValue(float v) { set(v, true); }
    void setValueWithoutNotify(float v) { set(v, false); }
    void setNormalizedValue(float t);

    void onPointerDown(PointerEventData& e) override;
    void onInitializePotentialDrag(PointerEventData& e) override;
    void onDrag(PointerEventData& e) override;

    void onEnable() override;

private:
    void set(float v, bool notify);
    float clampValue(float v) const;
    void updateVisuals();
    void updateDrag(const PointerEventData& e);
    RectTransform* track() const;
    bool reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }
    int axis() const { return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1; }

    float minValue_ = 0;
    float maxValue_ = 1;
    bool wholeNumbers_ = false;
    float value_ = 0;
};

}  // namespace engine
