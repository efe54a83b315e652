/*
 * Each late update hides the patch first, then shows it again only if the settings allow it, the
 * downward ray hits and the opacity is noticeable. Early returns leave the previous ground values
 * in place, so visible() must be checked before they are used.
 */
#include "engine/render/BlobShadow.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/RenderQuality.h"

namespace engine {

void BlobShadow::lateUpdate() {
    visible_ = false;
    if (!RenderQuality::current().blobShadows || maxHeight <= 0 || halfWidth <= 0 || halfLength <= 0) return;
    const Transform& t = transform();
    const Vec3 from = t.transformPoint(offset);
    RaycastHit hit;
    const RigidBody* own = getComponentInParent<RigidBody>();
    if (!Physics::raycast(from, Vec3(0, -1, 0), hit, maxHeight, layers::kDefaultRaycastLayers, own)) return;
    groundPoint_ = hit.point;
    groundNormal_ = hit.normal;
    const Vec3 along = t.forward() - hit.normal * glm::dot(t.forward(), hit.normal);
    // Pointing straight up or down the patch has no length to speak of: keep the last heading.
    if (glm::dot(along, along) > 1e-4f) groundForward_ = glm::normalize(along);
    // Fades linearly with ray length: strength 0.5 and a hit at 2.5 m of 5 m give 0.25.
    opacity_ = strength * (1.0f - hit.distance / maxHeight);
    visible_ = opacity_ > 0.01f;
}

}  // namespace engine
