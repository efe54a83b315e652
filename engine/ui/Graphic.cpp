/*
 * Triangulates convex shapes into a shared mesh and ties a graphic to its rectangle; without one
 * it has no canvas and this hit test fails.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void UiMesh::addConvex(const std::vector<UiMeshVertex>& polygon) {
    if (polygon.size() < 3) return;
    const auto base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), polygon.begin(), polygon.end());
    // Fans out from the first point, offset by the vertices already present: four points at base
    // 10 give (10, 11, 12) and (10, 12, 13).
    for (uint32_t i = 1; i + 1 < polygon.size(); ++i) {
        indices.push_back(base);
        indices.push_back(base + i);
        indices.push_back(base + i + 1);
    }
}

RectTransform& Graphic::rectTransform() { return rectTransformOf(object()); }
const RectTransform* Graphic::rectTransformOrNull() const { return object().getComponent<RectTransform>(); }

Canvas* Graphic::canvas() const {
    const RectTransform* rt = rectTransformOrNull();
    return rt ? rt->rootCanvas() : nullptr;
}

bool Graphic::raycast(Vec2 screenPx) const {
    const RectTransform* rt = rectTransformOrNull();
    return rt && rt->containsScreenPoint(screenPx);
}

void Graphic::awake() { rectTransform(); }

}  // namespace engine
