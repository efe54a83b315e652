#pragma once
// Conversions between screen pixels (origin bottom-left) and a rect transform's local space
// (pivot-relative canvas units).
#include "engine/math/Math.h"

namespace engine {

class Component;
class RectTransform;

// False, leaving `localPoint` as it was, when the point cannot be converted: the rectangle is
// squashed to nothing (a zero scale) or the point is not a finite position. `camera` is the
// pressing camera of a pointer event (null for overlay canvases); screen-space canvases map the
// same through either.
bool screenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint, const Component* camera,
                                        Vec2& localPoint);
// Whether the screen point lies inside the rectangle (edges included).
bool rectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint, const Component* camera = nullptr);
// Local point -> screen pixels.
Vec2 localPointToScreenPoint(const RectTransform& rect, Vec2 localPoint);

}  // namespace engine
