/*
 * Turns anchors, pivot and size into a rectangle and a map to screen pixels. Nothing is cached
 * here: rect() and localToScreen() climb the parents on every call, so a changed field shows at
 * the next query. The climb ends at a root canvas, sized by the safe area, or at an object whose
 * parent has no rect, which lays out against the whole screen.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"

namespace engine {
namespace {

Vec2 screenSize() { return {static_cast<float>(Screen::width), static_cast<float>(Screen::height)}; }

// The safe area in screen pixels, origin bottom-left: where a root canvas lays its UI out.
Rect safeRect() {
    const SafeInsets in = Screen::safeInsets();
    return {static_cast<float>(in.left), static_cast<float>(in.bottom),
            static_cast<float>(Screen::width - in.left - in.right),
            static_cast<float>(Screen::height - in.top - in.bottom)};
}

// The canvas that drives this rect, when it is the rect of a root canvas.
const Canvas* drivingCanvas(const RectTransform& rt) {
    const Canvas* c = rt.object().getComponent<Canvas>();
    return c && c->isRootCanvas() ? c : nullptr;
}

}  // namespace

RectTransform* RectTransform::parentRect() const {
    Transform* p = object().transform().parent();
    return p ? p->object().getComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::rootCanvas() const {
    Canvas* found = nullptr;
    // Runs to the top without stopping, so with nested canvases the outermost wins.
    for (const Transform* t = &object().transform(); t; t = t->parent())
        if (auto* c = t->object().getComponent<Canvas>()) found = c;
    return found;
}

Vec2 RectTransform::parentSize() const {
    if (const RectTransform* p = parentRect()) return p->rect().size();
    return screenSize();
}

Rect RectTransform::rect() const {
    if (const Canvas* c = drivingCanvas(*this)) {
        const Vec2 s = safeRect().size() / c->scaleFactor();
        return {-s.x * 0.5f, -s.y * 0.5f, s.x, s.y};
    }
    // With a 1280 wide parent, anchors 0 to 1 and sizeDelta -40, the width is 1240; pivot 0.5 then
    // puts x at -620.
    const Vec2 size = parentSize() * (anchorMax - anchorMin) + sizeDelta;
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Affine2 RectTransform::localToScreen() const {
    // The canvas's own anchors, scale and rotation play no part; local zero is the safe area's
    // centre, matching the centred rectangle from rect().
    if (const Canvas* c = drivingCanvas(*this)) {
        const float s = c->scaleFactor();
        return {{s, 0}, {0, s}, safeRect().center()};
    }
    Affine2 parentMap;
    Rect parent{0, 0, screenSize().x, screenSize().y};
    if (const RectTransform* p = parentRect()) {
        parentMap = p->localToScreen();
        parent = p->rect();
    }
    // Across a parent from -640 to 640, anchors 0.5 to 1 with pivot 0.5 give -640 + 1280 * 0.75 =
    // 320.
    const Vec2 anchorRef = parent.min() + parent.size() * (anchorMin + (anchorMax - anchorMin) * pivot);
    const Transform& t = object().transform();
    // Scale acts before rotation, so a turned object stretches along its own axes.
    const Mat3 rs = glm::mat3_cast(t.localRotation()) *
                    Mat3(Vec3(t.localScale().x, 0, 0), Vec3(0, t.localScale().y, 0), Vec3(0, 0, 1));
    const Affine2 local{{rs[0][0], rs[0][1]}, {rs[1][0], rs[1][1]}, anchorRef + anchoredPosition};
    return parentMap.then(local);
}

Rect RectTransform::drawRect() const {
    Rect r = rect();
    const RectTransform* p = parentRect();
    const Canvas* c = p ? drivingCanvas(*p) : nullptr;
    const bool fillsCanvas = anchorMin == Vec2(0, 0) && anchorMax == Vec2(1, 1) && glm::length(sizeDelta) < 1e-3f &&
                             glm::length(anchoredPosition) < 1e-3f;
    if (!c || !fillsCanvas) return r;
    const SafeInsets in = Screen::safeInsets();
    const float s = c->scaleFactor();
    // Insets are pixels: a left one of 60 at scale 1.5 moves x by -40 units.
    r.x -= static_cast<float>(in.left) / s;
    r.y -= static_cast<float>(in.bottom) / s;
    r.width += static_cast<float>(in.left + in.right) / s;
    r.height += static_cast<float>(in.bottom + in.top) / s;
    return r;
}

std::array<Vec2, 4> RectTransform::worldCorners() const {
    const Affine2 m = localToScreen();
    const Rect r = rect();
    return {m.apply({r.x, r.y}), m.apply({r.x, r.y + r.height}), m.apply({r.x + r.width, r.y + r.height}),
            m.apply({r.x + r.width, r.y})};
}

bool RectTransform::containsScreenPoint(Vec2 screenPx) const {
    const auto inv = localToScreen().inverse();
    return inv && rect().contains(inv->apply(screenPx));
}

void RectTransform::setOffsets(Vec2 min, Vec2 max) {
    // Inverts offsetMin() and offsetMax(), size first because the position needs it: 10 and -30 at
    // pivot 0.5 give sizeDelta -40 and position -10.
    sizeDelta = max - min;
    anchoredPosition = min + sizeDelta * pivot;
}

RectTransform& rectTransformOf(SceneObject& obj) {
    if (auto* rt = obj.getComponent<RectTransform>()) return *rt;
    return obj.addComponent<RectTransform>();
}

}  // namespace engine
