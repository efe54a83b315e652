#pragma once
// A soft dark patch on the ground under an object, drawn in place of its shadow when the quality
// tier has no shadow map (software GL, low-end phones): without any shadow a bike in the air looks
// glued to the road, with a blob the eye reads its height. The ground is found by a ray straight
// down after the frame's updates (ignoring the object's own body); the patch fades as the object
// rises and is gone above `maxHeight`.
#include "engine/core/Behaviour.h"
#include "engine/math/Math.h"

namespace engine {

class BlobShadow : public Behaviour {
public:
    ENGINE_TYPE(BlobShadow)

    float halfWidth = 0.5f;   // (m) across the object's forward axis, of the outer, fainter disc
    float halfLength = 0.5f;  // (m) along it (a bike's patch is long and narrow)
    float maxHeight = 5.0f;   // (m) above the ground where the patch has faded out
    float strength = 0.5f;    // opacity at the centre when the object sits on the ground
    Vec3 offset{0.0f};        // (m) of the patch's centre from the object, in its own axes

    template <class V> void reflect(V& v) {
        v.field("halfWidth", halfWidth);
        v.field("halfLength", halfLength);
        v.field("maxHeight", maxHeight);
        v.field("strength", strength);
        v.field("offset", offset);
    }

    void lateUpdate() override;

    // This frame's patch (read by the renderer): none when blobs are off or no ground is in reach.
    bool visible() const { return visible_; }
    const Vec3& groundPoint() const { return groundPoint_; }      // (m) world
    const Vec3& groundNormal() const { return groundNormal_; }    // unit, world
    const Vec3& groundForward() const { return groundForward_; }  // unit, world, in the ground's plane
    float opacity() const { return opacity_; }

private:
    bool visible_ = false;
    Vec3 groundPoint_{0.0f};
    Vec3 groundNormal_{0, 1, 0};
    Vec3 groundForward_{0, 0, 1};
    float opacity_ = 0;
};

}  // namespace engine
