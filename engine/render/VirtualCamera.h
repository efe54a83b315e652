#pragma once
// The camera rig's virtual camera: a pose and a lens that drive the scene's main camera.
// The enabled virtual camera with the highest priority wins; the main camera (tagged "MainCamera",
// else the first enabled camera) then renders from its pose with its lens. Rig behaviours move
// the virtual camera, never the real one.
#include "engine/core/Behaviour.h"

namespace engine {

struct Lens {
    float fieldOfView = 60.0f;     // (deg) vertical
    float nearClipPlane = 0.3f;    // (m)
    float farClipPlane = 1000.0f;  // (m)
};

class VirtualCamera : public Behaviour {
public:
    ENGINE_TYPE(VirtualCamera)

    Lens lens;
    int priority = 10;

    template <class V> void reflect(V& v) {
        v.field("fieldOfView", lens.fieldOfView);
        v.field("nearClipPlane", lens.nearClipPlane);
        v.field("farClipPlane", lens.farClipPlane);
        v.field("priority", priority);
    }
};

}  // namespace engine
