#pragma once
// A coloured (optionally textured) rectangle with rounded corners and a fill amount, used for
// panels, icons, stat bars and joystick areas.
#include <memory>

#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Image : public Graphic {
public:
    ENGINE_TYPE(Image)

    enum class Type { Simple, Filled };
    ENGINE_NESTED_ENUM(Type, Simple, Filled)
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    ENGINE_NESTED_ENUM(FillMethod, Horizontal, Vertical, Radial360)
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
    using FillOrigin = int;

    std::shared_ptr<UiTexture> texture;  // null draws plain colour
    float cornerRadius = 0;              // (canvas units) clamped to half the shorter side
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    FillOrigin fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1;  // [0, 1]; only Filled images use it

    template <class V> void reflect(V& v) {
        reflectGraphic(v);
        v.field("texture", texture);
        v.field("cornerRadius", cornerRadius);
        v.field("type", type);
        v.field("fillMethod", fillMethod);
        v.field("fillAmount", fillAmount);
        v.field("fillOrigin", fillOrigin);
        v.field("fillClockwise", fillClockwise);
        v.method("setFillAmount", &Image::setFillAmount);
    }

    void setFillAmount(float f) { fillAmount = math::clamp01(f); }

    void buildMesh(UiMesh& out, std::shared_ptr<UiTexture>& tex) override;
    // The outline in local coordinates (pivot-relative canvas units), fill applied; one convex
    // polygon per piece. Exposed so tests can check the filled area without a renderer.
    std::vector<std::vector<Vec2>> localPolygons() const;

private:
    // The convex part of `texture` that can show, in texture coordinates, for the version it was
    // worked out from; the texture is held so a new one at the same address is not taken for it.
    const std::vector<Vec2>& textureOutline();
    std::shared_ptr<UiTexture> outlined_;
    uint64_t outlinedVersion_ = 0;
    std::vector<Vec2> outline_;
};

}  // namespace engine
