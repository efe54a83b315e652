#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/render/MeshData.h"
#include "engine/render/MeshFilter.h"

using namespace engine;

namespace {

constexpr float kPi = math::kPi;

// Signed volume by the divergence theorem: positive only when every face winds counter-clockwise
// seen from outside; a flipped face or a hole moves it off the true volume.
float signedVolume(const MeshData& m) {
    double v = 0;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        const Vec3 &a = m.positions[m.indices[t]], &b = m.positions[m.indices[t + 1]],
                   &c = m.positions[m.indices[t + 2]];
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return float(v);
}

struct ClosedCase {
    const char* name;
    std::function<MeshData()> build;
    float volume;     // (m^3) of the ideal shape
    float tolerance;  // relative, for the facetting of round shapes
};

class ClosedMeshTest : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedMeshTest, WindsOutwardsWithUnitNormalsThatAgreeWithTheFaces) {
    const ClosedCase& c = GetParam();
    const MeshData m = c.build();
    ASSERT_EQ(m.positions.size(), m.normals.size());
    ASSERT_EQ(m.positions.size(), m.uvs.size());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    ASSERT_GT(m.triangleCount(), 0u);
    for (uint32_t i : m.indices) ASSERT_LT(i, m.positions.size());
    for (const Vec3& n : m.normals) ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f);

    EXPECT_NEAR(signedVolume(m), c.volume, c.volume * c.tolerance) << c.name;

    // Each face's own normal points the way its vertex normals do (smooth shading stays on the
    // side that faces out).
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        const uint32_t i0 = m.indices[t], i1 = m.indices[t + 1], i2 = m.indices[t + 2];
        const Vec3 face = glm::cross(m.positions[i1] - m.positions[i0], m.positions[i2] - m.positions[i0]);
        const Vec3 avg = m.normals[i0] + m.normals[i1] + m.normals[i2];
        ASSERT_GT(glm::dot(face, avg), 0.0f) << c.name << " triangle " << t / 3;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ClosedMeshTest,
    ::testing::Values(ClosedCase{"box",
                                 [] {
                                     return meshes::box({2, 3, 4});
                                 },
                                 24, 1e-4f},
                      ClosedCase{"wedge",
                                 [] {
                                     return meshes::wedge({2, 3, 4});
                                 },
                                 12, 1e-4f},
                      ClosedCase{"cylinder", [] { return meshes::cylinder(0.5f, 2, 48); }, kPi * 0.25f * 2, 0.01f},
                      ClosedCase{"sphere", [] { return meshes::sphere(1, 48, 24); }, 4.0f / 3 * kPi, 0.02f},
                      ClosedCase{"capsule", [] { return meshes::capsule(0.5f, 3, 48, 24); },
                                 kPi * 0.25f * 2 + 4.0f / 3 * kPi * 0.125f, 0.02f},
                      ClosedCase{"torus", [] { return meshes::torus(2, 0.5f, 64, 32); }, 2 * kPi* kPi * 2 * 0.25f,
                                 0.02f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeshData, WedgeRisesTowardsPlusZ) {
    const MeshData m = meshes::wedge({2, 1, 4});
    for (const Vec3& p : m.positions)
        if (p.y > 0.4f) {
            EXPECT_NEAR(p.z, 2.0f, 1e-5f) << "only the front end reaches full height";
        }
}

TEST(MeshData, PlaneAndHeightfieldFaceUp) {
    const MeshData plane = meshes::plane({4, 6}, 3);
    // Heights rise along +x: normals lean back towards -x, every face still points up.
    const MeshData hill = meshes::heightfield({10, 10}, 3, 3, {0, 1, 2, 0, 1, 2, 0, 1, 2});
    for (const MeshData* m : {&plane, &hill}) {
        for (size_t t = 0; t < m->indices.size(); t += 3) {
            const Vec3 &a = m->positions[m->indices[t]], &b = m->positions[m->indices[t + 1]],
                       &c = m->positions[m->indices[t + 2]];
            EXPECT_GT(glm::cross(b - a, c - a).y, 0.0f);
        }
    }
    EXPECT_EQ(hill.positions.size(), 9u);
    for (const Vec3& n : hill.normals) {
        EXPECT_LT(n.x, -0.05f);
        EXPECT_NEAR(n.z, 0.0f, 1e-5f);
    }
    EXPECT_FLOAT_EQ(hill.positions[2].y, 2.0f);  // sample (column 2, row 0) at +x, -z
    EXPECT_FLOAT_EQ(hill.positions[2].x, 5.0f);
    EXPECT_FLOAT_EQ(hill.positions[2].z, -5.0f);
}

TEST(MeshFilter, KeysTellMeshesApartAndBuildByName) {
    MeshFilter a, b;
    a.shape = b.shape = "box";
    EXPECT_EQ(a.meshKey(), b.meshKey());
    b.size.x = 2;
    EXPECT_NE(a.meshKey(), b.meshKey());
    a.shape = b.shape = "heightfield";
    a.columns = b.columns = a.rows = b.rows = 2;
    a.heights = {0, 0, 0, 1};
    b.heights = {0, 0, 0, 2};
    b.size = a.size;
    EXPECT_NE(a.meshKey(), b.meshKey());
    for (const char* s : {"box", "wedge", "cylinder", "sphere", "capsule", "plane", "torus", "heightfield"}) {
        a.shape = s;
        EXPECT_GT(a.build().triangleCount(), 0u) << s;
    }
    a.shape = "teapot";
    EXPECT_EQ(a.build().triangleCount(), 0u);
    EXPECT_FALSE(MeshFilter::isKnownShape("teapot"));
}

// Levels of detail: each level is the shape authored with fewer segments, and its stated error bounds
// how far its facets fall inside the true surface without overstating it much (an overstated error
// keeps fine meshes where coarse ones would do).
struct LodCase {
    const char* shape;
    float radius, height, tubeRadius;
    int segments;
    int levels;
    std::function<float(const Vec3&)> depth;  // (m) how far a point lies inside the true surface
};

class MeshLodTest : public ::testing::TestWithParam<LodCase> {};

TEST_P(MeshLodTest, CoarserLevelsStrayNoFurtherThanTheirErrorSays) {
    const LodCase& c = GetParam();
    MeshFilter f;
    f.shape = c.shape;
    f.radius = c.radius;
    f.height = c.height;
    f.tubeRadius = c.tubeRadius;
    f.segments = c.segments;
    ASSERT_EQ(f.lodLevels(), c.levels);
    size_t finer = ~size_t(0);
    float finerError = -1;
    for (int level = 0; level < c.levels; ++level) {
        const MeshData m = f.build(level);
        EXPECT_LT(m.triangleCount(), finer) << "level " << level;
        finer = m.triangleCount();
        const float error = f.lodError(level);
        EXPECT_GT(error, finerError) << "level " << level;
        finerError = error;
        MeshFilter same;
        same.copyShapeFrom(f);
        same.segments = c.segments >> level;
        EXPECT_EQ(f.meshKey(level), same.meshKey()) << "a level shares the mesh of the shape authored so";

        float deepest = 0;
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            const Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                       d = m.positions[m.indices[t + 2]];
            for (const Vec3& p : {(a + b) * 0.5f, (b + d) * 0.5f, (a + d) * 0.5f, (a + b + d) / 3.0f})
                deepest = std::max(deepest, c.depth(p));
        }
        EXPECT_LE(deepest, error * 1.001f + 1e-6f) << "level " << level;
        EXPECT_GE(deepest, error * 0.4f) << "level " << level << ": the error is overstated";
    }
    EXPECT_EQ(f.meshKey(c.levels), f.meshKey(c.levels - 1)) << "levels past the last are the last";
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, MeshLodTest,
    ::testing::Values(
        LodCase{"sphere", 0.7f, 0, 0, 24, 3, [](const Vec3& p) { return 0.7f - glm::length(p); }},
        LodCase{"cylinder", 1.5f, 22, 0, 24, 3,
                [](const Vec3& p) { return std::abs(p.y) < 10.99f ? 1.5f - glm::length(Vec2(p.x, p.z)) : 0.0f; }},
        LodCase{"capsule", 0.2f, 0.7f, 0, 24, 3,
                [](const Vec3& p) {
                    const float straight = std::clamp(p.y, -0.15f, 0.15f);
                    return 0.2f - glm::length(p - Vec3(0, straight, 0));
                }},
        LodCase{"torus", 0.3f, 0, 0.075f, 28, 3,
                [](const Vec3& p) { return 0.075f - glm::length(Vec2(glm::length(Vec2(p.x, p.z)) - 0.3f, p.y)); }},
        LodCase{"box", 0.5f, 2, 0, 24, 1, [](const Vec3&) { return 0.0f; }},
        LodCase{"capsule", 0.05f, 0.3f, 0, 10, 1,  // half of 10 segments is too few to be worth a level
                [](const Vec3& p) { return 0.05f - glm::length(p - Vec3(0, std::clamp(p.y, -0.1f, 0.1f), 0)); }}),
    [](const auto& info) { return std::string(info.param.shape) + std::to_string(info.index); });

// A shape that is one mesh stretched is drawn as the unit mesh with its stretch in the model matrix:
// the stretched vertices must be the authored ones, and the normals the shader derives through
// the inverse transpose must point where the authored ones do.
TEST(MeshFilter, UnitShapesStretchedBackAreTheAuthoredMeshes) {
    struct Row {
        const char* shape;
        Vec3 size;
        float radius, height;
        int segments;
        bool shared;
    };
    const Row rows[] = {
        {"box", {2, 0.02f, 7}, 0, 0, 0, true},        {"wedge", {14, 18, 30}, 0, 0, 0, true},
        {"plane", {60, 0, 8}, 0, 0, 0, true},         {"cylinder", {}, 1.5f, 22, 12, true},
        {"sphere", {}, 0.7f, 0, 24, true},            {"capsule", {}, 0.2f, 0.7f, 24, false},
        {"torus", {}, 0.3f, 0, 28, false},            {"box", {2, 0, 7}, 0, 0, 0, false},  // flat: no inverse
        {"cylinder", {}, -1.0f, 2, 12, false},
    };
    for (const Row& row : rows) {
        MeshFilter f;
        f.shape = row.shape;
        f.size = row.size;
        f.radius = row.radius;
        f.height = row.height;
        f.segments = row.segments;
        MeshFilter unit;
        Vec3 stretch(0.0f);
        ASSERT_EQ(f.unitShape(unit, stretch), row.shared) << row.shape;
        if (!row.shared) continue;
        const MeshData want = f.build(), got = unit.build();
        ASSERT_EQ(got.positions.size(), want.positions.size()) << row.shape;
        ASSERT_EQ(got.indices, want.indices) << row.shape;
        for (size_t i = 0; i < got.positions.size(); ++i) {
            EXPECT_LT(glm::length(got.positions[i] * stretch - want.positions[i]), 1e-4f) << row.shape << " vertex " << i;
            EXPECT_GT(glm::dot(glm::normalize(got.normals[i] / stretch), want.normals[i]), 0.9999f)
                << row.shape << " normal " << i;
        }
    }
}

}  // namespace
