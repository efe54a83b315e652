/*
 * Keeps a value within two limits and shows it by moving the anchors of the fill and handle. Code
 * and pointer input both end in set, which clamps, redraws and then notifies; a drag gets there by
 * mapping the pointer onto the track as a fraction from 0 to 1.
 */
#include "engine/ui/Slider.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

float Slider::clampValue(float v) const {
    // The limits may be given in either order: with min 10 and max 0, an input of 12 still clamps
    // to 10.
    const float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    v = math::clamp(v, lo, hi);
    if (wholeNumbers_) v = math::round(v);
    return v;
}

float Slider::normalizedValue() const {
    if (math::approxEqual(minValue_, maxValue_, 0.0f)) return 0;
    return math::clamp01(math::inverseLerp(minValue_, maxValue_, value_));
}

void Slider::set(float v, bool notify) {
    const float next = clampValue(v);
    // An unchanged value can still need redrawing: raising max from 10 to 20 leaves a value of 5
    // alone but moves it from 0.5 to 0.25 of the track, with no event.
    if (next == value_) {
        updateVisuals();
        return;
    }
    value_ = next;
    updateVisuals();
    if (notify) onValueChanged.invoke(value_);
}

void Slider::setMinValue(float v) {
    minValue_ = v;
    set(value_, true);
}

void Slider::setMaxValue(float v) {
    maxValue_ = v;
    set(value_, true);
}

void Slider::setWholeNumbers(bool on) {
    wholeNumbers_ = on;
    set(value_, true);
}

void Slider::setNormalizedValue(float t) { setValue(math::lerpUnclamped(minValue_, maxValue_, math::clamp01(t))); }

void Slider::updateVisuals() {
    const float t = normalizedValue();
    const int a = axis();
    if (RectTransform* fill = fillRect.get()) {
        Vec2 mn(0, 0), mx(1, 1);
        // Reversed, the fill grows from the far end: at 0.3 it spans 0.7 to 1.
        if (reversed()) mn[a] = 1 - t;
        else mx[a] = t;
        fill->anchorMin = mn;
        fill->anchorMax = mx;
    }
    if (RectTransform* handle = handleRect.get()) {
        Vec2 mn(0, 0), mx(1, 1);
        mn[a] = mx[a] = reversed() ? 1 - t : t;
        handle->anchorMin = mn;
        handle->anchorMax = mx;
    }
}

RectTransform* Slider::track() const {
    if (RectTransform* h = handleRect.get())
        if (RectTransform* p = h->parentRect()) return p;
    if (RectTransform* f = fillRect.get())
        if (RectTransform* p = f->parentRect()) return p;
    return object().getComponent<RectTransform>();
}

void Slider::updateDrag(const PointerEventData& e) {
    RectTransform* t = track();
    if (!t || !isInteractable()) return;
    Vec2 local;
    if (!screenPointToLocalPointInRectangle(*t, e.position, e.pressEventCamera, local)) return;
    const Rect r = t->rect();
    const int a = axis();
    const float span = r.size()[a];
    if (span <= 0) return;
    // On a track from -50 to 150, a local position of 75 gives 125 / 200 = 0.625.
    float n = math::clamp01((local[a] - r.min()[a]) / span);
    if (reversed()) n = 1 - n;
    setNormalizedValue(n);
}

void Slider::onPointerDown(PointerEventData& e) {
    Selectable::onPointerDown(e);
    updateDrag(e);
}

void Slider::onInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Slider::onDrag(PointerEventData& e) { updateDrag(e); }

void Slider::onEnable() {
    Selectable::onEnable();
    // Reflection writes value_ directly, past set, so it is brought into range here, without
    // telling listeners.
    value_ = clampValue(value_);
    updateVisuals();
}

}  // namespace engine
