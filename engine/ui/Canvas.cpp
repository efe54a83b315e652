/*
 * Turns the safe part of the screen into a scale for the canvas layout, and answers where a canvas
 * stands in its hierarchy and which camera its events carry.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Screen.h"
#include "engine/ui/RectTransform.h"

namespace engine {

float Canvas::scaleFactor() const {
    // The layout is fitted to the safe area, as if the phone's screen were only that big.
    const SafeInsets in = Screen::safeInsets();
    const float w = static_cast<float>(Screen::width - in.left - in.right);
    const float h = static_cast<float>(Screen::height - in.top - in.bottom);
    const float player = std::isfinite(uiScale) && uiScale > 0 ? uiScale : 1.0f;
    if (w <= 0 || h <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return player;
    // Blending logarithms gives a weighted geometric mean of the two ratios: 2560 x 720 against
    // 1280 x 720 at match 0.5 blends 1 and 0 to 0.5, so about 1.41 before the player's scale.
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
