/*
 * Converts points by applying a rect transform's localToScreen() map or its inverse, worked out
 * afresh on each call.
 */
#include "engine/ui/RectTransformUtility.h"

#include <cmath>

#include "engine/ui/RectTransform.h"

namespace engine {

bool screenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint, const Component* /*camera*/,
                                        Vec2& localPoint) {
    if (!std::isfinite(screenPoint.x) || !std::isfinite(screenPoint.y)) return false;
    const auto inv = rect.localToScreen().inverse();
    // A zero scale leaves the map without an inverse; returning here keeps the caller's localPoint
    // untouched.
    if (!inv) return false;
    localPoint = inv->apply(screenPoint);
    return true;
}

bool rectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint, const Component* camera) {
    Vec2 local;
    // The && matters: local is read only after a successful conversion has filled it.
    return screenPointToLocalPointInRectangle(rect, screenPoint, camera, local) && rect.rect().contains(local);
}

Vec2 localPointToScreenPoint(const RectTransform& rect, Vec2 localPoint) {
    return rect.localToScreen().apply(localPoint);
}

}  // namespace engine
