// The blob under an object on the low tier: on the ground it was cast on, stretched along the
// object's heading, fading with height, and nothing at all when a shadow map is drawn.
#include <gtest/gtest.h>

#include "engine/render/BlobShadow.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderQueue.h"
#include "tests/engine/physics/PhysicsTestContext.h"

namespace engine::test {
namespace {

struct BlobShadowTest : ::testing::Test {
    PhysicsTestContext ctx;
};

TEST_F(BlobShadowTest, LiesOnTheGroundBelowAndFadesWithHeight) {
    RenderQuality::setOverride(RenderQuality::forTier(RenderTier::Low));
    ctx.createFloor();
    ctx.createRamp(Vec3(0, 0, 20), 20);
    auto tw = ctx.createTwoWheeler(Vec3(0, 0, 0));
    tw.body->setIsKinematic(true);
    BlobShadow& blob = tw.root->addComponent<BlobShadow>();
    blob.maxHeight = 5;
    blob.strength = 0.5f;
    struct Case {
        Vec3 position;
        bool visible;
        float groundY, opacity;
    };
    const Case cases[] = {
        {{0, 0.3f, 0}, true, 0.0f, 0.5f * (1 - 0.3f / 5)},  // through its own frame onto the floor
        {{0, 2.8f, 0}, true, 0.0f, 0.5f * (1 - 2.8f / 5)},
        {{0, 6.0f, 0}, false, 0, 0},                                      // out of reach
        {{0, 4.0f, 25}, true, std::tan(glm::radians(20.0f)) * 5.0f, -1},  // over the ramp
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at y " << c.position.y << " z " << c.position.z);
        tw.root->transform().setPosition(c.position);
        ctx.simulate(0.02f);
        EXPECT_EQ(blob.visible(), c.visible);
        if (!c.visible) continue;
        EXPECT_NEAR(blob.groundPoint().y, c.groundY, 0.02f);
        if (c.opacity >= 0) {
            EXPECT_NEAR(blob.opacity(), c.opacity, 1e-3f);
        }
    }
    EXPECT_LT(blob.groundNormal().z, -0.3f);  // the ramp's slope (it faces back down it), not straight up
    EXPECT_NEAR(glm::dot(blob.groundForward(), blob.groundNormal()), 0, 1e-4f);
}

TEST_F(BlobShadowTest, IsNotCastWhenTheTierDrawsShadowMaps) {
    RenderQuality::setOverride(RenderQuality::forTier(RenderTier::High));
    ctx.createFloor();
    auto tw = ctx.createTwoWheeler(Vec3(0, 0, 0));
    BlobShadow& blob = tw.root->addComponent<BlobShadow>();
    ctx.simulate(0.1f);
    EXPECT_FALSE(blob.visible());
}

TEST(RenderQueueBlob, AVisibleBlobIsTwoTransparentDiscsOnTheGround) {
    RenderQuality::setOverride(RenderQuality::forTier(RenderTier::Low));
    PhysicsTestContext ctx;
    ctx.createFloor();
    SceneObject& o = ctx.scene().createObject("Thing");
    o.transform().setPosition({0, 1, 0});
    BlobShadow& blob = o.addComponent<BlobShadow>();
    blob.halfWidth = 0.4f;
    blob.halfLength = 1.0f;
    ctx.simulate(0.02f);
    ASSERT_TRUE(blob.visible());
    RenderQueue queue;
    queue.blobMesh = 7;
    queue.buildDraws({&ctx.scene()}, ViewSetup{}, [](const MeshFilter&) { return 0u; });
    ASSERT_EQ(queue.transparent.size(), 1u);
    EXPECT_EQ(queue.transparent[0].mesh, 7u);
    EXPECT_FALSE(queue.transparent[0].lit);
    ASSERT_EQ(queue.instances.size(), 2u);
    const bool firstIsOuter =
        glm::length(Vec3(queue.instances[0].model[0])) > glm::length(Vec3(queue.instances[1].model[0]));
    const Mat4& outer = queue.instances[firstIsOuter ? 0 : 1].model;
    EXPECT_NEAR(glm::length(Vec3(outer[0])), 0.4f, 1e-4f);  // across
    EXPECT_NEAR(glm::length(Vec3(outer[2])), 1.0f, 1e-4f);  // along the heading
    EXPECT_NEAR(outer[3].y, 0.04f, 1e-3f);                  // just above the floor's top
    EXPECT_LT(queue.instances[0].color.w, 0.5f);
}

}  // namespace
}  // namespace engine::test
