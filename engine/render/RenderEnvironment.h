#pragma once
// Sky, fog and ambient light of a scene. One per scene; without it the defaults below apply.
#include "engine/core/Behaviour.h"
#include "engine/math/Math.h"

namespace engine {

struct EnvironmentSettings {
    Color skyTop{0.25f, 0.48f, 0.85f, 1};
    Color skyHorizon{0.72f, 0.83f, 0.93f, 1};
    Color ground{0.36f, 0.38f, 0.36f, 1};   // below the horizon, and the ambient from below
    Color ambient{0.42f, 0.46f, 0.52f, 1};  // ambient from above
    bool fog = true;
    Color fogColor{0.72f, 0.83f, 0.93f, 1};
    float fogStart = 40.0f;  // (m)
    float fogEnd = 300.0f;   // (m) fully fogged from here
};

class RenderEnvironment : public Behaviour {
public:
    ENGINE_TYPE(RenderEnvironment)

    EnvironmentSettings settings;

    template <class V> void reflect(V& v) {
        v.field("skyTop", settings.skyTop);
        v.field("skyHorizon", settings.skyHorizon);
        v.field("ground", settings.ground);
        v.field("ambient", settings.ambient);
        v.field("fog", settings.fog);
        v.field("fogColor", settings.fogColor);
        v.field("fogStart", settings.fogStart);
        v.field("fogEnd", settings.fogEnd);
    }
};

}  // namespace engine
