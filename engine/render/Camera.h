#pragma once
// A view into the scene. Enabled cameras draw in order of depth (lowest first); each later one
// draws over the earlier ones. The camera looks along its transform's +z with +y up.
#include "engine/core/Behaviour.h"
#include "engine/math/Math.h"

namespace engine {

class Camera : public Behaviour {
public:
    ENGINE_TYPE(Camera)

    float fieldOfView = 60.0f;     // (deg) vertical
    float nearClipPlane = 0.3f;    // (m)
    float farClipPlane = 1000.0f;  // (m)
    float depth = 0.0f;            // draw order

    template <class V> void reflect(V& v) {
        v.field("fieldOfView", fieldOfView);
        v.field("nearClipPlane", nearClipPlane);
        v.field("farClipPlane", farClipPlane);
        v.field("depth", depth);
    }

    // GL clip space conventions (depth -1 .. 1).
    static Mat4 viewMatrix(const Vec3& position, const Quat& rotation);
    static Mat4 projectionMatrix(float fieldOfView, float aspect, float nearClip, float farClip);
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix(float aspect) const;
};

}  // namespace engine
