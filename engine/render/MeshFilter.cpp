/*
 * Turns a shape name and its parameters into a mesh, a key for sharing it, and coarser levels of
 * it. meshKey and build both go through segmentsAt, so a level means the same segment count in
 * each, and lodError estimates the deviation from that count too. unitShape offers a second way to
 * share, by moving the size out of the mesh into a stretch.
 */
#include "engine/render/MeshFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace engine {
namespace {
// Only isKnownShape reads this list; meshKey and build compare names themselves, so a new shape
// has to be added there as well.
constexpr std::string_view kShapes[] = {"box",     "wedge", "cylinder", "sphere",
                                        "capsule", "plane", "torus",    "heightfield"};
}

bool MeshFilter::isKnownShape(std::string_view s) {
    for (auto k : kShapes)
        if (k == s) return true;
    return false;
}

namespace {

bool isRound(std::string_view s) { return s == "sphere" || s == "capsule" || s == "cylinder" || s == "torus"; }

// (m) How far the chord of an arc of `radius` spanning `angle` (rad) lies inside it.
float sagitta(float radius, float angle) { return std::abs(radius) * (1.0f - std::cos(angle * 0.5f)); }

constexpr float kTwoPi = 2.0f * math::kPi;

}  // namespace

// 24 segments give three levels (24, 12, 6), as the next would have 3; 100 segments stop at four
// (100, 50, 25, 12).
int MeshFilter::lodLevels() const {
    if (!isRound(shape)) return 1;
    int levels = 1;
    while (levels < kMaxLodLevels && (segments >> levels) >= kMinLodSegments) ++levels;
    return levels;
}

// A facet of a doubly curved shape spans two arcs; the middle of its diagonal lies about as deep as
// both sagittas together.
float MeshFilter::lodError(int level) const {
    // The same minimum the mesh builders apply, so the estimate fits what is built.
    const int n = std::max(segmentsAt(level), 3);
    const float around = kTwoPi / float(n);  // (rad) between neighbouring segments
    if (shape == "cylinder") return sagitta(radius, around);
    // For radius 0.5 and 24 segments both arcs span 15 degrees and each adds about 0.0043,
    // together 0.0086.
    if (shape == "sphere") return sagitta(radius, around) + sagitta(radius, math::kPi / float(std::max(n / 2, 2)));
    if (shape == "capsule") {
        const int rings = std::max(n / 2 / 2, 1) * 2;  // as meshes::capsule rounds them
        return sagitta(radius, around) + sagitta(radius, math::kPi / float(rings));
    }
    if (shape == "torus")
        return sagitta(std::abs(radius) + std::abs(tubeRadius), around) +
               sagitta(tubeRadius, kTwoPi / float(std::max(n / 2, 3)));
    return 0;
}

Vec3 MeshFilter::lodErrorAxes() const { return shape == "cylinder" ? Vec3(1, 0, 1) : Vec3(1); }

// On false, unit is untouched, but stretch may already have been written.
bool MeshFilter::unitShape(MeshFilter& unit, Vec3& stretch) const {
    if (shape == "box" || shape == "wedge") stretch = size;
    else if (shape == "plane") stretch = {size.x, 1, size.z};
    else if (shape == "cylinder") stretch = {2 * radius, height, 2 * radius};
    else if (shape == "sphere") stretch = Vec3(2 * radius);
    else return false;
    // Not positive: a flat or mirrored shape keeps its own mesh; stretched from unit size, its normals
    // would not survive the inverse the shader takes.
    if (!(std::min({stretch.x, stretch.y, stretch.z}) > 1e-6f)) return false;
    // Copies the segments too, which keeps round shapes of different segment counts on separate
    // meshes. A cylinder of radius 2 and height 5 gets the stretch (4, 5, 4).
    unit.copyShapeFrom(*this);
    unit.size = Vec3(1);
    unit.radius = 0.5f;
    unit.height = 1;
    return true;
}

int MeshFilter::segmentsAt(int level) const {
    // Levels out of range use the nearest existing one, so flat-faced shapes accept any level.
    level = std::clamp(level, 0, lodLevels() - 1);
    return segments >> level;
}

std::string MeshFilter::meshKey(int level) const {
    const int n = segmentsAt(level);
    char buf[160];
    if (shape == "box" || shape == "wedge")
        std::snprintf(buf, sizeof buf, "%s %g %g %g", shape.c_str(), size.x, size.y, size.z);
    else if (shape == "cylinder" || shape == "capsule")
        std::snprintf(buf, sizeof buf, "%s %g %g %d", shape.c_str(), radius, height, n);
    else if (shape == "sphere") std::snprintf(buf, sizeof buf, "sphere %g %d", radius, n);
    else if (shape == "plane") std::snprintf(buf, sizeof buf, "plane %g %g", size.x, size.z);
    else if (shape == "torus") std::snprintf(buf, sizeof buf, "torus %g %g %d", radius, tubeRadius, n);
    else if (shape == "heightfield") {
        size_t h = heights.size();
        // Starts from the sample count and multiplies before mixing in each height, so the order
        // of the samples counts as well as their values.
        for (float f : heights) h = h * 1000003u ^ std::hash<float>{}(f);
        std::snprintf(buf, sizeof buf, "heightfield %g %g %d %d %zx", size.x, size.z, columns, rows, h);
    } else return "none";
    return buf;
}

MeshData MeshFilter::build(int level) const {
    const int n = segmentsAt(level);
    if (shape == "box") return meshes::box(size);
    if (shape == "wedge") return meshes::wedge(size);
    if (shape == "cylinder") return meshes::cylinder(radius, height, n);
    // Rings and sides are half the segments; lodError assumes the same halves, so change both
    // together.
    if (shape == "sphere") return meshes::sphere(radius, n, n / 2);
    if (shape == "capsule") return meshes::capsule(radius, height, n, n / 2);
    if (shape == "plane") return meshes::plane({size.x, size.z}, 1);
    if (shape == "torus") return meshes::torus(radius, tubeRadius, n, std::max(n / 2, 3));
    if (shape == "heightfield") return meshes::heightfield({size.x, size.z}, columns, rows, heights);
    return {};
}

}  // namespace engine
