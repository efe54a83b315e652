/*
 * Keeps yaw and pitch as angles and rebuilds the rotation from them on each update, so roll never
 * builds up.
 */
#include "engine/render/FreeLookCamera.h"

namespace engine {

void FreeLookCamera::startFrom(const ViewSetup& view) {
    view_ = view;
    const Vec3 e = math::toEuler(view.rotation);
    yaw_ = e.y;
    pitch_ = math::deltaAngle(0, e.x);
}

void FreeLookCamera::update(const FreeLookInput& in, float dt) {
    yaw_ = math::repeatAngle(yaw_ + in.look.x);
    // Stopping short of 90 keeps the view from flipping over the vertical.
    pitch_ = math::clamp(pitch_ + in.look.y, -89.0f, 89.0f);
    view_.rotation = math::fromEuler(pitch_, yaw_, 0);
    const float v = speed * (in.fast ? fastFactor : 1.0f) * dt;
    view_.position += view_.rotation * (in.move * v);
}

}  // namespace engine
