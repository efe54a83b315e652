/*
 * Checks how convexPlanes turns closed convex meshes into plane lists, and how Occluders uses such
 * a list to tell whether a box is out of sight. The fixture extracts the unit box's planes once,
 * then each test calls begin with a view, adds solids and asks about other boxes. Solids and
 * queried boxes go through the same project call, so begin must come before both.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Camera.h"
#include "engine/render/MeshData.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Occluders.h"

using namespace engine;

namespace {

TEST(ConvexPlanes, OnlyClosedConvexMeshesBoundASolid) {
    struct Row {
        const char* shape;
        int segments;
        size_t planes;  // 0: not a solid
    };
    // Triangles lying in one plane count once: a box gives 6 planes from its 12 triangles, and a
    // 12-sided cylinder gives 12 sides plus 2 caps, 14, which still fits the limit of 16.
    const Row rows[] = {
        {"box", 24, 6},       {"wedge", 24, 5},    {"cylinder", 12, 14}, {"cylinder", 6, 8},
        {"sphere", 6, 0},     // convex, but more planes than allowed
        {"plane", 24, 0},     // flat: bounds nothing
        {"torus", 12, 0},     // not convex
        {"capsule", 8, 0},
        {"heightfield", 24, 0},  // flat and open
    };
    for (const Row& row : rows) {
        MeshFilter f;
        f.shape = row.shape;
        f.segments = row.segments;
        f.columns = f.rows = 64;
        const std::vector<Vec4> planes = convexPlanes(f.build(), 16);
        EXPECT_EQ(planes.size(), row.planes) << row.shape << " " << row.segments;
        // The normal has unit length, so a plane's dot product with a point is a true distance in
        // mesh units.
        for (const Vec4& p : planes) EXPECT_NEAR(glm::length(Vec3(p)), 1.0f, 1e-5f) << row.shape;
    }
    MeshData open = meshes::box(Vec3(1));
    open.indices.resize(open.indices.size() - 6);  // one face gone
    EXPECT_TRUE(convexPlanes(open, 16).empty());
}

// The camera at the origin looking along +z, a wall 10 m wide and 4 m high 20 m ahead.
struct OccludersTest : ::testing::Test {
    const std::vector<Vec4> boxPlanes = convexPlanes(meshes::box(Vec3(1)), 16);
    Occluders occluders;
    // The near and far distances here must match the ones the tests hand to begin.
    const Mat4 viewProj =
        Camera::projectionMatrix(60, 16.0f / 9, 0.3f, 1000) * Camera::viewMatrix(Vec3(0), Quat(1, 0, 0, 0));

    // Scaling applies before the move, so size is the full edge length: size 1 at z 20 spans 19.5
    // to 20.5.
    static Mat4 place(const Vec3& at, const Vec3& size) { return glm::scale(glm::translate(Mat4(1.0f), at), size); }
    void add(const Vec3& at, const Vec3& size) { add(place(at, size)); }
    // The centre and half extents are those of the unit box in mesh space; the model matrix
    // stretches them.
    void add(const Mat4& model) { occluders.addSolid(boxPlanes, model, occluders.project(model, Vec3(0), Vec3(0.5f))); }
    bool hidden(const Vec3& at, const Vec3& size) { return occluders.hidden(occluders.project(place(at, size), Vec3(0), Vec3(0.5f))); }
};

TEST_F(OccludersTest, HidesOnlyWhatLiesWhollyBehindASolid) {
    occluders.begin(viewProj, Vec3(0), 0.3f, 1000);
    add({0, 0, 20}, {10, 4, 1});
    struct Row {
        const char* what;
        Vec3 at, size;
        bool hidden;
    };
    // The wall's front edges, 5 m out at z 19.5, set the limit at a slope of 0.256. The crate at x
    // 10 reaches 10.5 / 39.5 = 0.266 and shows; at x 9 it reaches 0.241 and is hidden.
    const Row rows[] = {
        {"a crate behind the middle", {0, 0, 40}, {1, 1, 1}, true},
        {"a crate far behind it", {1, -0.5f, 400}, {2, 2, 2}, true},
        {"a crate in front of it", {0, 0, 10}, {1, 1, 1}, false},
        {"a crate beside it", {12, 0, 40}, {1, 1, 1}, false},
        {"a crate whose edge shows past its end", {10, 0, 40}, {1, 1, 1}, false},
        {"a crate just inside its end", {9, 0, 40}, {1, 1, 1}, true},
        {"a pole behind it, taller than it", {0, 0, 40}, {0.2f, 10, 0.2f}, false},
        {"a crate pressed against its back", {0, 0, 21}, {1, 1, 1}, true},
        {"a board lying on its front face", {0, 0, 19.49f}, {1, 1, 0.01f}, false},
        {"the wall itself", {0, 0, 20}, {10, 4, 1}, false},
    };
    for (const Row& row : rows) EXPECT_EQ(hidden(row.at, row.size), row.hidden) << row.what;
}

TEST_F(OccludersTest, SolidsHideNothingWhereTheyAreNotDrawn) {
    struct Row {
        const char* what;
        Mat4 solid;
    };
    // The box around the eye ends at z 30, in front of the crate at 40, so its far face would hide
    // that crate if it counted.
    const Row rows[] = {
        {"the eye inside a box (its faces turn away and are culled)", place({0, 0, 5}, {50, 50, 50})},
        {"a mirrored wall (drawn inside out)", glm::scale(place({0, 0, 20}, {10, 4, 1}), Vec3(-1, 1, 1))},
        {"a wall beyond the far plane", place({0, 0, 1200}, {4000, 4000, 1})},
        {"a wall behind the eye", place({0, 0, -20}, {100, 100, 1})},
    };
    for (const Row& row : rows) {
        occluders.begin(viewProj, Vec3(0), 0.3f, 1000);
        add(row.solid);
        EXPECT_FALSE(hidden({0, 0, 40}, {1, 1, 1})) << row.what;
        EXPECT_FALSE(hidden({0, 0, 1100}, {1, 1, 1})) << row.what;
    }
}

// A floor the eye stands over reaches behind it: the part before the near plane is cut away, and
// the floor still hides what lies under it.
TEST_F(OccludersTest, AFloorReachingBehindTheEyeHidesWhatLiesBelowIt) {
    const Quat down = glm::angleAxis(glm::radians(20.0f), Vec3(1, 0, 0));  // pitched 20 degrees down
    const Vec3 eye(0, 3, 0);
    occluders.begin(Camera::projectionMatrix(60, 16.0f / 9, 0.3f, 1000) * Camera::viewMatrix(eye, down), eye, 0.3f, 1000);
    // The floor's top is at y 0, 3 m below the eye, and it runs from z -50 to 150.
    add({0, -1.5f, 50}, {90, 3, 200});
    EXPECT_TRUE(hidden({0, -6, 30}, {90, 0.5f, 10})) << "a pit floor under the ground";
    EXPECT_FALSE(hidden({0, 0.5f, 30}, {1, 1, 1})) << "a crate on the ground";
}

}  // namespace
