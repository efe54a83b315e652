#pragma once
// Triangle meshes built in code. Every builder centres its shape on the origin (the bounding box's
// centre), gives unit normals and winds front faces counter-clockwise seen from outside, which is
// what the renderer's back-face culling expects.
#include <cstdint>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

struct MeshData {
    std::vector<Vec3> positions;    // (m)
    std::vector<Vec3> normals;      // unit length, one per position
    std::vector<Vec2> uvs;          // one per position
    std::vector<uint32_t> indices;  // three per triangle

    size_t triangleCount() const { return indices.size() / 3; }
};

namespace meshes {

MeshData box(const Vec3& size);  // (m) full extents
// A ramp: full base, rising along +z from 0 at the back (-z) to size.y at the front (+z).
MeshData wedge(const Vec3& size);
MeshData cylinder(float radius, float height, int segments);              // (m); axis along y
MeshData sphere(float radius, int segments, int rings);                   // (m)
MeshData capsule(float radius, float height, int segments, int rings);    // (m) height includes both caps
MeshData plane(const Vec2& size, int subdivisions);                       // (m) in x-z, facing +y
MeshData torus(float radius, float tubeRadius, int segments, int sides);  // (m) ring in x-z
// `heights` (m) holds columns * rows samples, row by row along +z, each row along +x.
// Missing samples read as 0.
MeshData heightfield(const Vec2& size, int columns, int rows, const std::vector<float>& heights);

}  // namespace meshes
}  // namespace engine
