#pragma once
// Small 2D helpers for UI layout: an axis-aligned rectangle and a 2D affine map.
#include <cmath>
#include <optional>

#include "engine/math/Math.h"

namespace engine {

struct Rect {
    float x = 0, y = 0;  // minimum corner
    float width = 0, height = 0;
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vec2 size() const { return {width, height}; }
    // Edges count as inside, like the usual runtime's rect test.
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

// p' = origin + axisX * p.x + axisY * p.y
struct Affine2 {
    Vec2 axisX{1, 0};
    Vec2 axisY{0, 1};
    Vec2 origin{0, 0};

    Vec2 apply(Vec2 p) const { return origin + axisX * p.x + axisY * p.y; }
    Vec2 applyVector(Vec2 v) const { return axisX * v.x + axisY * v.y; }
    Affine2 then(const Affine2& inner) const {  // this ∘ inner
        return {applyVector(inner.axisX), applyVector(inner.axisY), apply(inner.origin)};
    }
    // Empty when the map squashes an axis to nothing (a zero scale), so no point maps back.
    std::optional<Affine2> inverse() const {
        const float det = axisX.x * axisY.y - axisY.x * axisX.y;
        if (!std::isfinite(det) || std::abs(det) < 1e-12f) return std::nullopt;
        const float inv = 1.0f / det;
        Affine2 r;
        r.axisX = Vec2(axisY.y, -axisX.y) * inv;
        r.axisY = Vec2(-axisY.x, axisX.x) * inv;
        r.origin = -(r.axisX * origin.x + r.axisY * origin.y);
        return r;
    }
};

}  // namespace engine
