#pragma once
// Draws the mesh of the MeshFilter on the same object with a material.
// The material is held by value: changing one renderer's colour (a fading skid mark) never
// changes another's. Renderers whose meshes and shading modes match share one batch however
// their colours differ, because colour travels with each instance.
#include "engine/core/Behaviour.h"
#include "engine/math/Math.h"

namespace engine {

struct Material {
    Color color{1, 1, 1, 1};     // alpha < 1 draws the object as transparent, sorted back to front
    bool lit = true;             // false: flat colour, no sun, no shadow on it
    Color emissive{0, 0, 0, 1};  // added light; rgb only, black for none
    bool operator==(const Material&) const = default;
    bool transparent() const { return color.a < 0.999f; }
};

class MeshRenderer : public Behaviour {
public:
    ENGINE_TYPE(MeshRenderer)

    Material material;
    bool castShadows = true;

    template <class V> void reflect(V& v) {
        v.field("color", material.color);
        v.field("lit", material.lit);
        v.field("emissive", material.emissive);
        v.field("castShadows", castShadows);
    }
};

}  // namespace engine
