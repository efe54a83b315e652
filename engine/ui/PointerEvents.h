#pragma once
// Pointer event data and the handler interfaces a component implements to receive UI pointer
// events. Any component may implement any of them; the event system sends an event to the
// topmost raycast target under the pointer, or to the nearest parent that handles that kind.
#include "engine/math/Math.h"

namespace engine {

class Component;
class SceneObject;

struct PointerEventData {
    int pointerId = 0;         // 0 is the mouse; fingers and scripted taps have their own ids
    Vec2 position{0.0f};       // (px) screen position, origin bottom-left
    Vec2 delta{0.0f};          // (px) movement since the previous event of this pointer
    Vec2 pressPosition{0.0f};  // (px) where the pointer went down
    // The camera of the canvas that was pressed; null for overlay canvases. Pass it back to the
    // screen -> local conversion unchanged.
    Component* pressEventCamera = nullptr;
    Component* enterEventCamera = nullptr;  // camera of the canvas under the pointer now
    SceneObject* hitObject = nullptr;       // the raycast target actually under the pointer now
    SceneObject* pressHitObject = nullptr;  // the raycast target that was under the pointer at press
    SceneObject* pointerPress = nullptr;    // the object that took the press (bubbled)
    SceneObject* pointerDrag = nullptr;     // the object that receives drag events
    bool dragging = false;
    bool eligibleForClick = false;
    // A drag begins only once the pointer moved this far from the press; a drag handler may turn
    // the threshold off in onInitializePotentialDrag (sliders and joysticks do).
    bool useDragThreshold = true;
    int clickCount = 0;
};

class PointerEnterHandler {
public:
    virtual ~PointerEnterHandler() = default;
    virtual void onPointerEnter(PointerEventData& e) = 0;
};
class PointerExitHandler {
public:
    virtual ~PointerExitHandler() = default;
    virtual void onPointerExit(PointerEventData& e) = 0;
};
class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void onPointerDown(PointerEventData& e) = 0;
};
// Sent to the object that took the press, wherever the pointer is released.
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void onPointerUp(PointerEventData& e) = 0;
};
// Sent on release when the pointer is still over the object that took the press.
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void onPointerClick(PointerEventData& e) = 0;
};
class InitializePotentialDragHandler {
public:
    virtual ~InitializePotentialDragHandler() = default;
    virtual void onInitializePotentialDrag(PointerEventData& e) = 0;
};
class BeginDragHandler {
public:
    virtual ~BeginDragHandler() = default;
    virtual void onBeginDrag(PointerEventData& e) = 0;
};
// Follows the pressed pointer, even once it left the object.
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void onDrag(PointerEventData& e) = 0;
};
class EndDragHandler {
public:
    virtual ~EndDragHandler() = default;
    virtual void onEndDrag(PointerEventData& e) = 0;
};

}  // namespace engine
