#pragma once
// Triangles a UI graphic produces for one frame, in screen pixels (origin bottom-left). The UI
// system hands these to the renderer's draw list in hierarchy order.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/UiDrawList.h"

namespace engine {

struct UiMeshVertex {
    Vec2 position;  // (px)
    Vec2 uv;        // (0, 0) is the left end of the texture's first (top) row
    Color color;
    Color shadow{0, 0, 0, 0};  // a label's shadow, drawn from the label image's second channel
};

struct UiMesh {
    std::vector<UiMeshVertex> vertices;
    std::vector<uint32_t> indices;

    void clear() {
        vertices.clear();
        indices.clear();
    }
    // A convex polygon as a triangle fan.
    void addConvex(const std::vector<UiMeshVertex>& polygon);
    // A quad, corners in order around it.
    void addQuad(const UiMeshVertex& a, const UiMeshVertex& b, const UiMeshVertex& c, const UiMeshVertex& d) {
        const auto base = static_cast<uint32_t>(vertices.size());
        vertices.insert(vertices.end(), {a, b, c, d});
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
};

}  // namespace engine
