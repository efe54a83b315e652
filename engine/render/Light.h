#pragma once
// The sun: a directional light shining along its transform's +z. The renderer uses the first
// enabled one it finds; without any, a default sun from high in the south-west lights the scene.
#include "engine/core/Behaviour.h"
#include "engine/math/Math.h"

namespace engine {

class Light : public Behaviour {
public:
    ENGINE_TYPE(Light)

    Color color{1.0f, 0.96f, 0.88f, 1};
    float intensity = 1.0f;
    bool shadows = true;
    float shadowDistance = 80.0f;  // (m) from the camera; beyond it nothing casts shadows
    float shadowStrength = 0.75f;  // 0 .. 1, how much of the sun a shadow takes away

    template <class V> void reflect(V& v) {
        v.field("color", color);
        v.field("intensity", intensity);
        v.field("shadows", shadows);
        v.field("shadowDistance", shadowDistance);
        v.field("shadowStrength", shadowStrength);
    }
};

}  // namespace engine
