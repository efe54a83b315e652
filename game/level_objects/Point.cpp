/*
 * Turns a HUD arrow towards a world object by comparing the two in screen pixels. Each update
 * projects the target through the main camera, takes the arrow's own pivot on screen, and passes
 * both to ArrowAngle, whose result replaces the local z angle. start must have stored the
 * rectangle first; without it, a target or a camera, the arrow keeps its last rotation.
 */
#include "game/level_objects/Point.h"

#include <cmath>

#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"

namespace game {

namespace {
constexpr float kRadiansToDegrees = 57.29578f;

engine::Camera* mainCamera(const engine::Scene& scene) {
    // A tagged object without a Camera component falls through to the search by type.
    if (engine::SceneObject* tagged = scene.findWithTag("MainCamera"))
        if (auto* camera = tagged->getComponent<engine::Camera>()) return camera;
    return scene.findObjectOfType<engine::Camera>();
}
}  // namespace

void Point::start() { rt = &engine::rectTransformOf(object()); }

float Point::ArrowAngle(const engine::Vec3& screenPoint, const engine::Vec3& rectPosition) {
    // Depth takes part in the length: an offset of (30, 40, 0) gives about -37 degrees, (30, 40,
    // 120) about -72.
    const engine::Vec3 d = glm::normalize(screenPoint - rectPosition);
    // Rounding can push the dot product just past 1, where acos would return NaN.
    const float angle = std::acos(engine::math::clamp(glm::dot(d, engine::Vec3(0, 1, 0)), -1.0f, 1.0f));
    // The z of d × up is d.x: the arrow turns clockwise (negative) towards targets on the right.
    const float s = engine::math::sign(glm::cross(d, engine::Vec3(0, 1, 0)).z);
    return angle * -kRadiansToDegrees * s;
}

engine::Vec3 Point::WorldToScreenPoint(const engine::Component& camera, const engine::Vec3& world) {
    const auto& cam = static_cast<const engine::Camera&>(camera);
    const float aspect = static_cast<float>(engine::Screen::width) / static_cast<float>(engine::Screen::height);
    const engine::Vec4 clip = cam.projectionMatrix(aspect) * cam.viewMatrix() * engine::Vec4(world, 1.0f);
    // Keeps the divisions below finite for a point in the camera's own plane.
    const float w = clip.w != 0.0f ? clip.w : 1e-6f;
    // Maps -1..1 to 0..width: 0.5 on a 1920 px wide screen becomes 0.75 * 1920 = 1440.
    const float x = (clip.x / w * 0.5f + 0.5f) * static_cast<float>(engine::Screen::width);
    const float y = (clip.y / w * 0.5f + 0.5f) * static_cast<float>(engine::Screen::height);
    const engine::Transform& t = cam.transform();
    const float depth = glm::dot(world - t.position(), t.forward());
    return {x, y, depth};
}

void Point::update() {
    engine::SceneObject* target = Target.get();
    engine::Camera* camera = mainCamera(*object().scene());
    if (!target || !camera || !rt) return;
    const engine::Vec3 p = WorldToScreenPoint(*camera, target->transform().position());
    const engine::Vec2 pivot = rt->localToScreen().apply(engine::Vec2(0.0f));
    const float z = ArrowAngle(p, engine::Vec3(pivot, 0.0f));
    const engine::Vec3 e = transform().localEulerAngles();
    transform().setLocalEulerAngles(engine::Vec3(e.x, e.y, z));
}

}  // namespace game
