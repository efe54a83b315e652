#pragma once
// The development camera behind F1: flies freely, independent of the scene's cameras.
#include "engine/math/Math.h"
#include "engine/render/RenderQueue.h"

namespace engine {

struct FreeLookInput {
    Vec3 move{0.0f};  // -1 .. 1 per axis in camera space (x right, y up, z forward)
    Vec2 look{0.0f};  // (deg) yaw and pitch change this frame
    bool fast = false;
};

class FreeLookCamera {
public:
    float speed = 12.0f;  // (m/s)
    float fastFactor = 4.0f;

    void startFrom(const ViewSetup& view);
    void update(const FreeLookInput& input, float dt);  // dt in seconds of real time
    const ViewSetup& view() const { return view_; }

private:
    ViewSetup view_;
    float yaw_ = 0, pitch_ = 0;  // (deg)
};

}  // namespace engine
