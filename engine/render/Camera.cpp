#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Transform.h"

namespace engine {

Mat4 Camera::viewMatrix(const Vec3& position, const Quat& rotation) {
    // Our camera looks along +z with x right; GL's eye space looks down -z with x right. Only z
    // flips, so the view mirrors handedness: outward faces reach the screen clockwise, and the
    // renderer sets glFrontFace(GL_CW) to match.
    const Mat4 camToWorld =
        glm::translate(Mat4(1.0f), position) * glm::mat4_cast(rotation) * glm::scale(Mat4(1.0f), Vec3(1, 1, -1));
    return glm::inverse(camToWorld);
}

Mat4 Camera::projectionMatrix(float fov, float aspect, float nearClip, float farClip) {
    return glm::perspective(glm::radians(fov), aspect, nearClip, farClip);
}

Mat4 Camera::viewMatrix() const { return viewMatrix(transform().position(), transform().rotation()); }
Mat4 Camera::projectionMatrix(float aspect) const {
    return projectionMatrix(fieldOfView, aspect, nearClipPlane, farClipPlane);
}

}  // namespace engine
