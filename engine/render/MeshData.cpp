/*
 * Builds triangle meshes for solids, planes and height grids. Flat-faced shapes are put together
 * from quad and triangle, which give a face one normal; the others hand grid a function from (u,
 * v) to position and normal. The helpers that append offset their indices by the vertex count they
 * find, so several can fill one mesh in turn, as cylinder does with its wall and two discs. Where
 * rows shrink to a pole, dropDegenerate runs last.
 */
#include "engine/render/MeshData.h"

#include <algorithm>
#include <cmath>

namespace engine::meshes {
namespace {

constexpr float kTwoPi = 2.0f * math::kPi;

// Adds a flat quad a-b-c-d (counter-clockwise seen from the side the normal points to).
void quad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    // Taken from the first three corners, so d must lie in their plane and a, b and c must not lie
    // on one line.
    const Vec3 n = glm::normalize(glm::cross(b - a, c - a));
    const auto base = static_cast<uint32_t>(m.positions.size());
    const Vec3 p[4] = {a, b, c, d};
    const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        // Corners are not shared with neighbouring faces; a shared vertex could hold only one
        // normal and the edge would look rounded.
        m.positions.push_back(p[i]);
        m.normals.push_back(n);
        m.uvs.push_back(uv[i]);
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

void triangle(MeshData& m, Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 n = glm::normalize(glm::cross(b - a, c - a));
    const auto base = static_cast<uint32_t>(m.positions.size());
    for (const Vec3& p : {a, b, c}) {
        m.positions.push_back(p);
        m.normals.push_back(n);
        m.uvs.push_back({p.x, p.z});
    }
    for (uint32_t i : {0u, 1u, 2u}) m.indices.push_back(base + i);
}

// A (columns+1) x (rows+1) vertex grid; `at(u, v)` gives position and normal for u, v in [0, 1].
// Triangles wind so that their face normal is dP/dv x dP/du; callers parameterise so that this
// points outwards.
template <class F> void grid(MeshData& m, int columns, int rows, F at) {
    const auto base = static_cast<uint32_t>(m.positions.size());
    // Both ends are included, so a closed shape has its seam column twice, once with u = 0 and
    // once with u = 1. Without the copy the last column would run the texture backwards to 0. 24
    // columns and 1 row give 50 vertices.
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) {
            const float u = float(c) / float(columns), v = float(r) / float(rows);
            Vec3 p, n;
            at(u, v, p, n);
            m.positions.push_back(p);
            m.normals.push_back(n);
            m.uvs.push_back({u, v});
        }
    const auto stride = static_cast<uint32_t>(columns + 1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // With 3 columns the stride is 4, so the cell at r = 1, c = 2 has corners 6, 7, 10 and
            // 11 (plus base) and gives triangles 6-10-7 and 7-10-11.
            const uint32_t i0 = base + uint32_t(r) * stride + uint32_t(c);
            const uint32_t i1 = i0 + 1, i2 = i0 + stride, i3 = i2 + 1;
            for (uint32_t i : {i0, i2, i1, i1, i2, i3}) m.indices.push_back(i);
        }
}

// Drops triangles that collapsed to a point or line (at the poles of spheres and capsules).
void dropDegenerate(MeshData& m) {
    // Only indices are filtered; vertices no longer used stay in the mesh, so the remaining
    // indices need no renumbering.
    std::vector<uint32_t> kept;
    kept.reserve(m.indices.size());
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Vec3 &a = m.positions[m.indices[t]], &b = m.positions[m.indices[t + 1]],
                   &c = m.positions[m.indices[t + 2]];
        // Relative to the edges: float sin(pi) leaves the south pole a hair off the axis.
        const float edge = std::max({glm::dot(b - a, b - a), glm::dot(c - a, c - a), glm::dot(c - b, c - b)});
        // The cross product's length is twice the triangle's area. Both sides grow with the square
        // of the size, so small and large shapes are judged alike.
        if (glm::length(glm::cross(b - a, c - a)) > 1e-4f * edge)
            kept.insert(kept.end(), m.indices.begin() + long(t), m.indices.begin() + long(t) + 3);
    }
    m.indices.swap(kept);
}

// A disc at height y facing up (+1) or down (-1).
void disc(MeshData& m, float radius, float y, float facing, int segments) {
    const auto centre = static_cast<uint32_t>(m.positions.size());
    m.positions.push_back({0, y, 0});
    m.normals.push_back({0, facing, 0});
    m.uvs.push_back({0.5f, 0.5f});
    // The rim closes with a repeat of its first point, so the last triangle needs no wrap-around:
    // 24 segments give 26 vertices with the centre.
    for (int i = 0; i <= segments; ++i) {
        const float a = kTwoPi * float(i) / float(segments);
        m.positions.push_back({radius * std::sin(a), y, radius * std::cos(a)});
        m.normals.push_back({0, facing, 0});
        m.uvs.push_back({0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
    }
    for (int i = 0; i < segments; ++i) {
        const uint32_t a = centre + 1 + uint32_t(i), b = a + 1;
        // Angle grows from +z towards +x, i.e. clockwise seen from above.
        if (facing > 0) {
            for (uint32_t k : {centre, a, b}) m.indices.push_back(k);
        } else {
            for (uint32_t k : {centre, b, a}) m.indices.push_back(k);
        }
    }
}

}  // namespace

MeshData box(const Vec3& size) {
    // Half extents put the origin in the middle; six faces with their own corners make 24 vertices
    // and 12 triangles.
    const Vec3 h = size * 0.5f;
    MeshData m;
    // +x, -x, +y, -y, +z, -z
    quad(m, {h.x, -h.y, h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z});
    quad(m, {-h.x, -h.y, -h.z}, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z});
    quad(m, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z});
    quad(m, {-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z});
    quad(m, {-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z});
    quad(m, {h.x, -h.y, -h.z}, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z});
    return m;
}

MeshData wedge(const Vec3& size) {
    const Vec3 h = size * 0.5f;
    MeshData m;
    quad(m, {-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z});  // base
    quad(m, {-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z});      // high end
    // The slope starts at the bottom back edge, so there is no back face. For size (2, 1, 4) its
    // normal points along (0, 4, -1), up and backwards.
    quad(m, {h.x, -h.y, -h.z}, {-h.x, -h.y, -h.z}, {-h.x, h.y, h.z}, {h.x, h.y, h.z});    // slope
    triangle(m, {h.x, -h.y, -h.z}, {h.x, h.y, h.z}, {h.x, -h.y, h.z});                    // +x side
    triangle(m, {-h.x, -h.y, -h.z}, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z});                 // -x side
    return m;
}

MeshData cylinder(float radius, float height, int segments) {
    // Fewer than three sides enclose no volume.
    segments = std::max(segments, 3);
    MeshData m;
    const float hh = height * 0.5f;
    // v runs downwards on purpose: at a = 0, dP/dv is -y and dP/du is +x, whose cross product is
    // +z, outwards. Running it upwards would turn the wall inside out.
    grid(m, segments, 1, [&](float u, float v, Vec3& p, Vec3& n) {
        const float a = kTwoPi * u;
        n = {std::sin(a), 0, std::cos(a)};
        p = {radius * n.x, hh - height * v, radius * n.z};
    });
    // The caps have their own rim vertices, since their normals point along y and the wall's point
    // sideways.
    disc(m, radius, hh, 1, segments);
    disc(m, radius, -hh, -1, segments);
    return m;
}

MeshData sphere(float radius, int segments, int rings) {
    segments = std::max(segments, 3);
    // Two rings are the least that leave a row between the poles.
    rings = std::max(rings, 2);
    MeshData m;
    grid(m, segments, rings, [&](float u, float v, Vec3& p, Vec3& n) {
        const float a = kTwoPi * u, b = math::kPi * v;  // b from the north pole down
        n = {std::sin(b) * std::sin(a), std::cos(b), std::sin(b) * std::cos(a)};
        p = radius * n;
    });
    // All vertices of a pole row share one point, so one triangle of each cell there collapses: 24
    // segments and 12 rings go from 576 triangles to 528.
    dropDegenerate(m);
    return m;
}

MeshData capsule(float radius, float height, int segments, int rings) {
    segments = std::max(segments, 3);
    // Rounded down to an even count of at least 2 (5 becomes 4), so that a row falls exactly on
    // the equator, where the halves part.
    rings = std::max(rings / 2, 1) * 2;
    // A height below the two caps gives a plain sphere; the band then has no height and
    // dropDegenerate removes it.
    const float half = std::max(height * 0.5f - radius, 0.0f);  // half the straight part
    MeshData m;
    // One grid: the upper half-sphere, a straight band, the lower half-sphere.
    const int rows = rings + 1;
    grid(m, segments, rows, [&](float u, float v, Vec3& p, Vec3& n) {
        const float a = kTwoPi * u;
        // Recovers the row number from v, rounding because the division may land just below it.
        // With 4 rings there are 5 rows of cells: rows 0 to 2 form the upper half, and rows 3 to 5
        // use r = 2 to 4 for the lower.
        const int row = int(std::lround(v * float(rows)));
        const int r = row <= rings / 2 ? row : row - 1;  // the band repeats the equator row
        const float b = math::kPi * float(r) / float(rings);
        n = {std::sin(b) * std::sin(a), std::cos(b), std::sin(b) * std::cos(a)};
        p = radius * n + Vec3(0, row <= rings / 2 ? half : -half, 0);
    });
    dropDegenerate(m);
    return m;
}

MeshData plane(const Vec2& size, int subdivisions) {
    subdivisions = std::max(subdivisions, 1);
    MeshData m;
    grid(m, subdivisions, subdivisions, [&](float u, float v, Vec3& p, Vec3& n) {
        p = {(u - 0.5f) * size.x, 0, (v - 0.5f) * size.y};
        n = {0, 1, 0};
    });
    return m;
}

MeshData torus(float radius, float tubeRadius, int segments, int sides) {
    segments = std::max(segments, 3);
    sides = std::max(sides, 3);
    MeshData m;
    grid(m, segments, sides, [&](float u, float v, Vec3& p, Vec3& n) {
        // b runs backwards for the same reason that v runs down the cylinder: the faces then wind
        // outwards.
        const float a = kTwoPi * u, b = -kTwoPi * v;
        const Vec3 ring{std::sin(a), 0, std::cos(a)};
        n = std::cos(b) * ring + Vec3(0, std::sin(b), 0);
        p = radius * ring + tubeRadius * n;
    });
    return m;
}

MeshData heightfield(const Vec2& size, int columns, int rows, const std::vector<float>& heights) {
    // At least two samples each way, or the spacing below would divide by zero.
    columns = std::max(columns, 2);
    rows = std::max(rows, 2);
    auto sample = [&](int c, int r) {
        c = std::clamp(c, 0, columns - 1);
        r = std::clamp(r, 0, rows - 1);
        const size_t i = size_t(r) * size_t(columns) + size_t(c);
        return i < heights.size() ? heights[i] : 0.0f;
    };
    const float dx = size.x / float(columns - 1), dz = size.y / float(rows - 1);
    MeshData m;
    // One cell fewer than samples, so that each vertex falls on a sample.
    grid(m, columns - 1, rows - 1, [&](float u, float v, Vec3& p, Vec3& n) {
        const int c = int(std::lround(u * float(columns - 1)));
        const int r = int(std::lround(v * float(rows - 1)));
        p = {float(c) * dx - size.x * 0.5f, sample(c, r), float(r) * dz - size.y * 0.5f};
        // Central differences; the edges fall back to one-sided ones through the clamp.
        const float sx = (sample(c + 1, r) - sample(c - 1, r)) / (dx * float((c > 0) + (c < columns - 1)));
        // Inside, the two neighbours are 2 * dz apart; on an edge one of them clamps to the sample
        // itself and the distance is dz.
        const float sz = (sample(c, r + 1) - sample(c, r - 1)) / (dz * float((r > 0) + (r < rows - 1)));
        // A surface y = h(x, z) has the normal (-dh/dx, 1, -dh/dz): a rise of 0.5 per metre along
        // x gives about (-0.45, 0.89, 0).
        n = glm::normalize(Vec3(-sx, 1, -sz));
    });
    return m;
}

}  // namespace engine::meshes
