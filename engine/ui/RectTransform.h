#pragma once
// The 2D layout of a UI object inside its parent's rectangle.
//
// The anchors are fractions of the parent's rectangle; with both anchors equal the size is
// sizeDelta, otherwise the rectangle stretches with the parent and sizeDelta is added to the
// anchored span. anchoredPosition places the pivot relative to the anchor reference point (the
// anchors blended by the pivot). All lengths are in canvas units: reference pixels of the
// 1280 x 720 layout, which the canvas scales to the screen.
//
// The object's Transform still counts: its local scale (x, y) and rotation about z act around
// the pivot, so tweens that scale or spin a button work as expected.
#include <array>

#include "engine/core/Component.h"
#include "engine/ui/UiMath.h"

namespace engine {

class Canvas;

class RectTransform : public Component {
public:
    ENGINE_TYPE(RectTransform)

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100.0f, 100.0f};     // (canvas units)
    Vec2 anchoredPosition{0.0f, 0.0f};  // (canvas units)

    template <class V> void reflect(V& v) {
        v.field("anchorMin", anchorMin);
        v.field("anchorMax", anchorMax);
        v.field("pivot", pivot);
        v.field("sizeDelta", sizeDelta);
        v.field("anchoredPosition", anchoredPosition);
    }

    // The rectangle in local coordinates, relative to the pivot (canvas units).
    Rect rect() const;
    // What an image draws: rect(), except that a root canvas's child filling the whole canvas (a
    // backdrop, a panel's dimming) also covers the safe area's insets, out to the screen's edge.
    // Its children still lay out inside the safe area.
    Rect drawRect() const;
    // Local (pivot-relative, canvas units) -> screen pixels, origin bottom-left.
    Affine2 localToScreen() const;
    // Corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec2, 4> worldCorners() const;
    // Screen pixels -> the rectangle containing the point, or false when it cannot be converted.
    bool containsScreenPoint(Vec2 screenPx) const;

    // The nearest parent rect transform (null at a root canvas or outside any UI).
    RectTransform* parentRect() const;
    // The root canvas this object lays out in; null when it is not under any canvas.
    Canvas* rootCanvas() const;

    // Convenience setters of the usual runtime.
    void setAnchors(Vec2 min, Vec2 max) {
        anchorMin = min;
        anchorMax = max;
    }
    void stretchToParent() {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        sizeDelta = {0, 0};
        anchoredPosition = {0, 0};
    }
    Vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
    Vec2 offsetMax() const { return anchoredPosition + sizeDelta * (Vec2(1.0f) - pivot); }
    void setOffsets(Vec2 min, Vec2 max);  // keeps anchors and pivot

private:
    Vec2 parentSize() const;
};

// The rect transform of an object, added when missing (UI builders use this).
RectTransform& rectTransformOf(SceneObject& obj);

}  // namespace engine
