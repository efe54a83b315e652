#pragma once
// The root of a UI tree. It lays out its children from a 1280 x 720 reference to the screen
// (engine::Screen) and draws them in hierarchy order; canvases stack by sortingOrder.
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/math/Math.h"

namespace engine {

class RectTransform;

class Canvas : public Behaviour {
public:
    ENGINE_TYPE(Canvas)

    enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };
    ENGINE_NESTED_ENUM(RenderMode, ScreenSpaceOverlay, ScreenSpaceCamera)

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // The camera a ScreenSpaceCamera canvas is shown through; pointer events on it carry this
    // camera as the pressing camera. Any camera component will do.
    Ref<Component> worldCamera;
    int sortingOrder = 0;                       // higher draws later, so on top
    Vec2 referenceResolution{1280.0f, 720.0f};  // (px) the layout's design size
    // 0 scales by width, 1 by height, between blends logarithmically (the usual canvas scaler).
    float matchWidthOrHeight = 0.5f;

    template <class V> void reflect(V& v) {
        v.field("renderMode", renderMode);
        v.field("worldCamera", worldCamera);
        v.field("sortingOrder", sortingOrder);
        v.field("referenceResolution", referenceResolution);
        v.field("matchWidthOrHeight", matchWidthOrHeight);
    }

    // The player's UI scale (display settings): every canvas is drawn this much larger.
    static inline float uiScale = 1.0f;

    // Screen pixels per canvas unit (uiScale included).
    float scaleFactor() const;
    // True when no canvas sits above this one.
    bool isRootCanvas() const;
    // Null for overlay canvases (and for a camera canvas without a camera).
    Component* eventCamera() const;
    RectTransform& rectTransform();

    void awake() override;
};

}  // namespace engine
