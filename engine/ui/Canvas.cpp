#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Screen.h"
#include "engine/ui/RectTransform.h"

namespace engine {

float Canvas::scaleFactor() const {
    const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    const float player = std::isfinite(uiScale) && uiScale > 0 ? uiScale : 1.0f;
    if (w <= 0 || h <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return player;
    const float logW = std::log2(w / referenceResolution.x);
    const float logH = std::log2(h / referenceResolution.y);
    return std::exp2(math::lerp(logW, logH, matchWidthOrHeight)) * player;
}

bool Canvas::isRootCanvas() const {
    for (Transform* t = object().transform().parent(); t; t = t->parent())
        if (t->object().getComponent<Canvas>()) return false;
    return true;
}

Component* Canvas::eventCamera() const {
    if (renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
    return worldCamera.get();
}

RectTransform& Canvas::rectTransform() { return rectTransformOf(object()); }

void Canvas::awake() { rectTransform(); }

}  // namespace engine
