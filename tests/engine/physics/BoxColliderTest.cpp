// A box collider left without a size takes the box of its object's mesh; one with a size keeps it.
#include <gtest/gtest.h>

#include "engine/render/MeshFilter.h"
#include "tests/engine/physics/PhysicsTestContext.h"

using namespace engine;
using namespace engine::test;

namespace {

// One row sets up one object. radius and height describe the cylinder, and colliderSize is used
// only when sized is true. All sizes are full extents, not halves.
struct Case {
    const char* what;
    const char* shape;  // "" for no mesh
    Vec3 meshSize;
    float radius, height;
    bool sized;
    Vec3 colliderSize;
    Vec3 expected;  // the box the rays find
};

TEST(BoxCollider, UnsizedBoxTakesItsMeshsBox) {
    // A cylinder of radius 1 and height 3 is boxed as 2 x 3 x 2, the diameter on both horizontal
    // axes.
    const Case cases[] = {
        {"box mesh", "box", {4, 1, 2}, 0, 0, false, {}, {4, 1, 2}},
        {"cylinder mesh", "cylinder", {}, 1.0f, 3.0f, false, {}, {2, 3, 2}},
        {"authored size wins", "box", {4, 1, 2}, 0, 0, true, {1, 2, 3}, {1, 2, 3}},
        {"no mesh: a metre", "", {}, 0, 0, false, {}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsTestContext ctx;
        SceneObject& o = ctx.scene().createObject("Crate");
        o.transform().setPosition(Vec3(0, 10, 0));
        if (*c.shape) {
            MeshFilter& mesh = o.addComponent<MeshFilter>();
            mesh.shape = c.shape;
            mesh.size = c.meshSize;
            mesh.radius = c.radius;
            mesh.height = c.height;
        }
        BoxCollider& box = o.addComponent<BoxCollider>();
        if (c.sized) box.setSize(c.colliderSize);
        // The mesh and any authored size are in place before this step, and the box is measured
        // only after it.
        ctx.simulate(ctx.step());

        const Vec3 centre(0, 10, 0);
        const Vec3 half = c.expected * 0.5f;
        // Each ray starts 20 m out on the positive side and looks back at the centre, so it meets
        // the positive face. For a width of 4 that is x = 2.
        for (int axis = 0; axis < 3; ++axis) {
            Vec3 dir(0.0f);
            dir[axis] = -1;
            RaycastHit hit;
            ASSERT_TRUE(Physics::raycast(centre - dir * 20.0f, dir, hit, 40.0f)) << "axis " << axis;
            EXPECT_NEAR(hit.point[axis], centre[axis] + half[axis], 1e-3f) << "axis " << axis;
        }
        // The reported size must agree with the shape the rays hit.
        EXPECT_LT(glm::length(box.size() - c.expected), 1e-4f);
    }
}

}  // namespace
