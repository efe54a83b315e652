#include "engine/render/MeshFilter.h"

#include <cstdio>
#include <functional>

namespace engine {
namespace {
constexpr std::string_view kShapes[] = {"box",     "wedge", "cylinder", "sphere",
                                        "capsule", "plane", "torus",    "heightfield"};
}

bool MeshFilter::isKnownShape(std::string_view s) {
    for (auto k : kShapes)
        if (k == s) return true;
    return false;
}

std::string MeshFilter::meshKey() const {
    char buf[160];
    if (shape == "box" || shape == "wedge")
        std::snprintf(buf, sizeof buf, "%s %g %g %g", shape.c_str(), size.x, size.y, size.z);
    else if (shape == "cylinder" || shape == "capsule")
        std::snprintf(buf, sizeof buf, "%s %g %g %d", shape.c_str(), radius, height, segments);
    else if (shape == "sphere") std::snprintf(buf, sizeof buf, "sphere %g %d", radius, segments);
    else if (shape == "plane") std::snprintf(buf, sizeof buf, "plane %g %g", size.x, size.z);
    else if (shape == "torus") std::snprintf(buf, sizeof buf, "torus %g %g %d", radius, tubeRadius, segments);
    else if (shape == "heightfield") {
        size_t h = heights.size();
        for (float f : heights) h = h * 1000003u ^ std::hash<float>{}(f);
        std::snprintf(buf, sizeof buf, "heightfield %g %g %d %d %zx", size.x, size.z, columns, rows, h);
    } else return "none";
    return buf;
}

MeshData MeshFilter::build() const {
    if (shape == "box") return meshes::box(size);
    if (shape == "wedge") return meshes::wedge(size);
    if (shape == "cylinder") return meshes::cylinder(radius, height, segments);
    if (shape == "sphere") return meshes::sphere(radius, segments, segments / 2);
    if (shape == "capsule") return meshes::capsule(radius, height, segments, segments / 2);
    if (shape == "plane") return meshes::plane({size.x, size.z}, 1);
    if (shape == "torus") return meshes::torus(radius, tubeRadius, segments, std::max(segments / 2, 3));
    if (shape == "heightfield") return meshes::heightfield({size.x, size.z}, columns, rows, heights);
    return {};
}

}  // namespace engine
