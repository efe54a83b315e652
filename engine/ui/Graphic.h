#pragma once
// Something a canvas draws: an image or a text. A graphic with raycastTarget on is what pointer
// events hit; objects without one receive events only by bubbling from their children.
#include "engine/core/Behaviour.h"
#include "engine/math/Math.h"
#include "engine/ui/UiMesh.h"

namespace engine {

class RectTransform;
class Canvas;

class Graphic : public Behaviour {
public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
    // Multiplies color when drawn; buttons tint through this so the authored colour stays put.
    Color tint{1, 1, 1, 1};

    RectTransform& rectTransform();
    const RectTransform* rectTransformOrNull() const;
    Canvas* canvas() const;

    // Whether a screen point hits this graphic (its rectangle).
    virtual bool raycast(Vec2 screenPx) const;
    // Appends this frame's triangles in screen pixels. `texture` names what they sample: null for
    // plain colour.
    virtual void buildMesh(UiMesh& out, std::shared_ptr<UiTexture>& texture) = 0;

    Color drawnColor() const { return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a}; }

    void awake() override;

protected:
    template <class V> void reflectGraphic(V& v) {
        v.field("color", color);
        v.field("raycastTarget", raycastTarget);
    }
};

}  // namespace engine
