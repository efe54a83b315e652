#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Occluders.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/VirtualCamera.h"
#include "tests/support/SandboxScene.h"

using namespace engine;

namespace {

struct RenderQueueTest : ::testing::Test {
    Scene scene{"Test", 0};
    RenderQueue queue;
    std::map<std::string, uint32_t> ids;
    MeshResolver resolve = [this](const MeshFilter& f) {
        if (!MeshFilter::isKnownShape(f.shape)) return 0u;
        auto [it, fresh] = ids.try_emplace(f.meshKey(), uint32_t(ids.size() + 1));
        return it->second;
    };

    MeshRenderer& add(const char* shape, const Vec3& pos, const Color& color) {
        SceneObject& o = scene.createObject("o");
        o.transform().setPosition(pos);
        o.addComponent<MeshFilter>().shape = shape;
        auto& r = o.addComponent<MeshRenderer>();
        r.material.color = color;
        return r;
    }
    void build() {
        scene.setLive();
        queue.gatherScene({&scene});
        queue.buildDraws({&scene}, queue.views.empty() ? ViewSetup{} : queue.views.front(), resolve);
    }
};

TEST_F(RenderQueueTest, ALevelOf500ObjectsBatchesIntoAFewDraws) {
    buildRenderCrowd(scene, 500);
    build();
    EXPECT_EQ(queue.instances.size(), 501u);
    EXPECT_LE(queue.opaque.size() + queue.transparent.size(), 30u);
    uint32_t total = 0;
    for (auto* list : {&queue.opaque, &queue.transparent})
        for (const DrawBatch& b : *list) total += b.instanceCount;
    EXPECT_EQ(total, 501u);
}

TEST_F(RenderQueueTest, ColoursShareABatchButShadingModesDoNot) {
    add("box", {0, 0, 0}, {1, 0, 0, 1});
    add("box", {1, 0, 0}, {0, 1, 0, 1});
    add("box", {2, 0, 0}, {0, 0, 1, 1}).material.lit = false;
    add("sphere", {3, 0, 0}, {1, 1, 1, 1});
    add("teapot", {4, 0, 0}, {1, 1, 1, 1});  // unknown mesh: skipped
    add("box", {5, 0, 0}, {1, 1, 1, 0});     // fully transparent: skipped
    add("box", {6, 0, 0}, {1, 1, 1, 1}).setEnabled(false);
    build();
    ASSERT_EQ(queue.opaque.size(), 3u);
    EXPECT_EQ(queue.instances.size(), 4u);
    std::map<std::pair<uint32_t, bool>, uint32_t> counts;
    for (const DrawBatch& b : queue.opaque) counts[{b.mesh, b.lit}] = b.instanceCount;
    EXPECT_EQ((counts[{ids["box 1 1 1"], true}]), 2u);
    EXPECT_EQ((counts[{ids["box 1 1 1"], false}]), 1u);
}

TEST_F(RenderQueueTest, TransparentObjectsComeBackToFront) {
    const float depths[] = {5, 30, 12, 30.5f, 1};
    for (float z : depths) add(z == 12 ? "sphere" : "box", {0, 0, z}, {1, 1, 1, 0.5f});
    build();  // the default view sits at the origin
    std::vector<float> order;
    for (const DrawBatch& b : queue.transparent)
        for (uint32_t i = 0; i < b.instanceCount; ++i) order.push_back(queue.instances[b.firstInstance + i].model[3].z);
    EXPECT_EQ(order, (std::vector<float>{30.5f, 30, 12, 5, 1}));
    // Neighbours with the same mesh still share a draw: [30.5, 30] [12] [5, 1].
    EXPECT_EQ(queue.transparent.size(), 3u);
    for (const DrawBatch& b : queue.transparent) EXPECT_FALSE(b.castShadows);
}

TEST_F(RenderQueueTest, TheFrustumLeavesOutWhatNeitherTheCameraNorTheSunSees) {
    add("box", {0, 0, 10}, {1, 1, 1, 1});                       // ahead: drawn
    add("box", {0, 0, -10}, {1, 1, 1, 1});                      // behind, inside the sun's box: shadow only
    add("box", {0, 0, -500}, {1, 1, 1, 1});                     // behind and outside both: gone
    add("box", {0, 0, -10}, {1, 1, 1, 1}).castShadows = false;  // behind, casts nothing: gone
    add("box", {0.5f, 0, -0.4f}, {1, 1, 1, 1});                 // centre behind, but it reaches into view
    scene.setLive();
    queue.gatherScene({&scene});
    const ViewSetup view;  // at the origin looking along +z
    CullSetup cull;
    cull.cameraViewProj =
        Camera::projectionMatrix(60, 16.0f / 9, 0.3f, 100) * Camera::viewMatrix(view.position, view.rotation);
    cull.shadows = true;
    cull.shadowViewProj = glm::ortho(-50.0f, 50.0f, -50.0f, 50.0f, -50.0f, 50.0f);  // the sun straight down -z
    cull.bounds = [](uint32_t) { return MeshBounds{Vec3(0), 0.87f}; };              // a unit box
    queue.buildDraws({&scene}, view, resolve, &cull);
    auto zs = [this](const std::vector<DrawBatch>& list) {
        std::vector<float> out;
        for (const DrawBatch& b : list)
            for (uint32_t i = 0; i < b.instanceCount; ++i)
                out.push_back(queue.instances[b.firstInstance + i].model[3].z);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(zs(queue.opaque), (std::vector<float>{-0.4f, 10}));
    EXPECT_EQ(zs(queue.shadowCasters), (std::vector<float>{-10, -0.4f, 10}));
    EXPECT_EQ(queue.culled, 3);
}

TEST_F(RenderQueueTest, CastersThatHoldStillAreToldFromMovingOnesAndKeyedByTheirPoses) {
    MeshRenderer& wall = add("box", {0, 0, 10}, {1, 1, 1, 1});
    MeshRenderer& bike = add("sphere", {0, 0, 5}, {1, 1, 1, 1});
    scene.setLive();
    queue.gatherScene({&scene});
    CullSetup cull;
    cull.shadows = true;
    cull.shadowViewProj = glm::ortho(-50.0f, 50.0f, -50.0f, 50.0f, -50.0f, 50.0f);
    cull.cameraViewProj = cull.shadowViewProj;
    cull.bounds = [](uint32_t) { return MeshBounds{Vec3(0), 0.87f}; };
    auto frame = [&](float bikeZ) {
        bike.transform().setPosition({0, 0, bikeZ});
        queue.buildDraws({&scene}, ViewSetup{}, resolve, &cull);
    };
    auto count = [](const std::vector<DrawBatch>& list) {
        uint32_t n = 0;
        for (const DrawBatch& b : list) n += b.instanceCount;
        return n;
    };
    frame(5);
    EXPECT_EQ(count(queue.stillShadowCasters), 2u) << "seen for the first time, nothing says either moves";
    frame(20);
    EXPECT_EQ(count(queue.stillShadowCasters), 1u) << "the wall";
    EXPECT_EQ(count(queue.movingShadowCasters), 1u) << "the riding bike";
    EXPECT_EQ(count(queue.shadowCasters), 2u);
    const uint64_t key = queue.stillCasterKey;
    frame(21);
    EXPECT_EQ(queue.stillCasterKey, key) << "a moving caster leaves the still map alone";

    wall.transform().setPosition({0, 0, 11});  // the wall moves
    frame(22);
    EXPECT_EQ(count(queue.stillShadowCasters), 0u);
    EXPECT_EQ(count(queue.movingShadowCasters), 2u);
    EXPECT_NE(queue.stillCasterKey, key);
    for (uint32_t i = 0; i < RenderQueue::kStillFrames; ++i) frame(22);  // both rest
    EXPECT_EQ(count(queue.stillShadowCasters), 2u);
    EXPECT_EQ(count(queue.movingShadowCasters), 0u);

    // Out of the sun's box and back (a respawn, the box stepping past): still again at once, until
    // it moves.
    frame(200);
    EXPECT_EQ(count(queue.shadowCasters), 1u) << "the bike is out of the box";
    frame(23);
    EXPECT_EQ(count(queue.stillShadowCasters), 2u);
    frame(24);
    EXPECT_EQ(count(queue.stillShadowCasters), 1u);
    EXPECT_EQ(count(queue.movingShadowCasters), 1u);
}

TEST_F(RenderQueueTest, OpaqueBatchesComeNearestFirst) {
    add("sphere", {0, 0, 40}, {1, 1, 1, 1});
    add("box", {0, 0, 30}, {1, 1, 1, 1});
    add("box", {0, 0, 3}, {1, 1, 1, 1});
    add("cylinder", {0, 0, 10}, {1, 1, 1, 1});
    build();
    std::vector<float> nearest;
    for (const DrawBatch& b : queue.opaque) nearest.push_back(queue.instances[b.firstInstance].model[3].z);
    EXPECT_EQ(nearest, (std::vector<float>{3, 10, 40}));  // the boxes' batch starts with its nearer box
}

// Big boxes are ordered by their nearest point: the ground whose centre lies nearer than the track's
// on it is still drawn after the track, so the track's pixels are shaded once.
TEST_F(RenderQueueTest, InstancesComeInTheOrderOfTheirNearestPoints) {
    MeshResolver unitBoxes = [](const MeshFilter& f) { return ResolvedMesh(1, f.size); };
    auto box = [this](const Vec3& pos, const Vec3& size) {
        add("box", pos, {1, 1, 1, 1}).object().getComponent<MeshFilter>()->size = size;
    };
    box({6.3f, 0.5f, 80.75f}, {0.6f, 1, 171.5f});  // a wall beside the track
    box({0, -1.5f, 73.25f}, {90, 3, 186.5f});      // the ground, its centre nearer than the track's
    box({0, 0, 80.75f}, {12, 0.02f, 171.5f});      // the track lying on it
    box({0, 1, 20}, {0.2f, 2, 0.2f});              // a post ahead
    scene.setLive();
    ViewSetup view;
    view.position = {0, 2, -4};
    CullSetup cull;
    cull.cameraViewProj = Camera::projectionMatrix(60, 16.0f / 9, 0.3f, 1000) * Camera::viewMatrix(view.position, view.rotation);
    cull.bounds = [](uint32_t) { return MeshBounds{Vec3(0), 0.87f, Vec3(0.5f)}; };
    queue.buildDraws({&scene}, view, unitBoxes, &cull);
    ASSERT_EQ(queue.opaque.size(), 1u);
    std::vector<float> widths;
    for (uint32_t i = 0; i < queue.opaque[0].instanceCount; ++i)
        widths.push_back(glm::length(Vec3(queue.instances[queue.opaque[0].firstInstance + i].model[0])));
    EXPECT_EQ(widths, (std::vector<float>{12, 90, 0.6f, 0.2f})) << "lane, ground, wall, post";
}

// What a wall hides leaves the camera's draws but still casts its shadow; what shows past it stays.
TEST_F(RenderQueueTest, ObjectsWhollyBehindASolidAreNotDrawnButStillCastShadows) {
    MeshResolver unitBoxes = [](const MeshFilter& f) { return ResolvedMesh(1, f.size); };
    auto box = [this](const Vec3& pos, const Vec3& size) {
        add("box", pos, {1, 1, 1, 1}).object().getComponent<MeshFilter>()->size = size;
    };
    box({0, 1, 20}, {12, 6, 1});        // a wall across the view
    box({0, 1, 40}, {2, 2, 2});         // a crate behind it
    box({0, 1, 40}, {0.5f, 30, 0.5f});  // a pole behind it, reaching above it
    scene.setLive();
    ViewSetup view;
    view.position = {0, 1, 0};
    CullSetup cull;
    cull.cameraViewProj = Camera::projectionMatrix(60, 16.0f / 9, 0.3f, 1000) * Camera::viewMatrix(view.position, view.rotation);
    cull.shadows = true;
    cull.shadowViewProj = glm::ortho(-100.0f, 100.0f, -100.0f, 100.0f, -100.0f, 100.0f);
    cull.bounds = [](uint32_t) { return MeshBounds{Vec3(0), 0.87f, Vec3(0.5f)}; };
    const std::vector<Vec4> solid = convexPlanes(meshes::box(Vec3(1)), 8);
    cull.solid = [&solid](uint32_t) { return std::span<const Vec4>(solid); };
    auto heights = [this](const std::vector<DrawBatch>& list) {
        std::vector<float> out;
        for (const DrawBatch& b : list)
            for (uint32_t i = 0; i < b.instanceCount; ++i)
                out.push_back(glm::length(Vec3(queue.instances[b.firstInstance + i].model[1])));
        std::sort(out.begin(), out.end());
        return out;
    };
    queue.buildDraws({&scene}, view, unitBoxes, &cull);
    EXPECT_EQ(heights(queue.opaque), (std::vector<float>{6, 30})) << "the wall and the pole";
    EXPECT_EQ(heights(queue.shadowCasters), (std::vector<float>{2, 6, 30}));
    EXPECT_EQ(queue.occluded, 1);
    EXPECT_EQ(queue.culled, 1);
    cull.solid = nullptr;
    queue.buildDraws({&scene}, view, unitBoxes, &cull);
    EXPECT_EQ(heights(queue.opaque), (std::vector<float>{2, 6, 30})) << "without solids nothing is hidden";
}

// A round mesh far away, or small in the shadow map, is drawn at the coarsest level whose facets
// stray less than the tolerance there.
TEST_F(RenderQueueTest, RoundMeshesFarAwayOrSmallInTheShadowMapAreDrawnCoarser) {
    struct Row {
        float distance;  // (m) along the view
        float scale;
        int cameraLevel, shadowLevel;
    };
    // 600 px at one metre, 20 shadow texels a metre, half a pixel or texel allowed; level errors
    // 0, 1 and 4 cm on a unit sphere of radius 0.5: level 1 from 12.5 m on, level 2 from 48.5 m.
    const Row rows[] = {
        {5, 1, 0, 1},       //
        {14, 1, 1, 1},      //
        {100, 1, 2, 1},     //
        {100, 10, 0, 0},    // ten times bigger: its facets are too
        {100, 0.25f, 2, 2}, // a quarter: coarse in the shadow map too
    };
    for (const Row& row : rows) {
        Scene local{"Lod", 0};
        SceneObject& o = local.createObject("ball");
        o.transform().setPosition({0, 0, row.distance});
        o.transform().setLocalScale(Vec3(row.scale));
        o.addComponent<MeshFilter>().shape = "sphere";
        o.addComponent<MeshRenderer>();
        local.setLive();
        CullSetup cull;
        cull.cameraViewProj = Camera::projectionMatrix(60, 16.0f / 9, 0.3f, 1000) * Camera::viewMatrix(Vec3(0), Quat(1, 0, 0, 0));
        cull.shadows = true;
        cull.shadowViewProj = glm::ortho(-500.0f, 500.0f, -500.0f, 500.0f, -500.0f, 500.0f);
        cull.bounds = [](uint32_t) { return MeshBounds{Vec3(0), 0.5f}; };
        cull.lods = [](uint32_t mesh) {
            MeshLods l;
            l.count = 3;
            l.mesh = {mesh, 100 + mesh, 200 + mesh, 0};
            l.error = {0, 0.01f, 0.04f, 0};
            return l;
        };
        cull.pixelsAtOneMetre = 600;
        cull.shadowTexelsPerMetre = 20;
        queue.buildDraws({&local}, ViewSetup{}, resolve, &cull);
        ASSERT_EQ(queue.opaque.size(), 1u) << row.distance;
        ASSERT_EQ(queue.shadowCasters.size(), 1u) << row.distance;
        EXPECT_EQ(queue.opaque[0].mesh / 100, uint32_t(row.cameraLevel)) << row.distance << " m, scale " << row.scale;
        EXPECT_EQ(queue.shadowCasters[0].mesh / 100, uint32_t(row.shadowLevel)) << row.distance << " m, scale " << row.scale;
        cull.pixelsAtOneMetre = cull.shadowTexelsPerMetre = 0;
        queue.buildDraws({&local}, ViewSetup{}, resolve, &cull);
        EXPECT_EQ(queue.opaque[0].mesh / 100, 0u) << "without the view's figures every mesh is drawn as it is";
    }
}

// Boxes of any size are one unit box stretched: one batch, each instance at its own size, and culled
// by the box it fills rather than by a sphere around its longest side.
TEST_F(RenderQueueTest, BoxesOfAnySizeShareOneUnitMeshAndKeepTheirOwnBounds) {
    MeshResolver unitBoxes = [](const MeshFilter& f) { return ResolvedMesh(1, f.size); };
    auto box = [this](const Vec3& pos, const Vec3& size) {
        add("box", pos, {1, 1, 1, 1}).object().getComponent<MeshFilter>()->size = size;
    };
    box({0, 0, 10}, {1, 2, 3});
    box({2, 0, 12}, {90, 3, 100});  // the ground
    box({0, 0, -60}, {100, 0.1f, 0.1f});  // a rod behind the camera: a sphere round it would reach into view
    scene.setLive();
    CullSetup cull;
    cull.cameraViewProj = Camera::projectionMatrix(60, 16.0f / 9, 0.3f, 1000) * Camera::viewMatrix(Vec3(0), Quat(1, 0, 0, 0));
    cull.bounds = [](uint32_t) { return MeshBounds{Vec3(0), 0.87f, Vec3(0.5f)}; };
    queue.buildDraws({&scene}, ViewSetup{}, unitBoxes, &cull);
    ASSERT_EQ(queue.opaque.size(), 1u);
    ASSERT_EQ(queue.opaque[0].instanceCount, 2u);
    EXPECT_EQ(queue.culled, 1);
    for (uint32_t i = 0; i < 2; ++i) {
        const Mat4& model = queue.instances[i].model;
        const Vec3 size(glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2])));
        EXPECT_EQ(size, model[3].z == 10 ? Vec3(1, 2, 3) : Vec3(90, 3, 100));
    }
}

TEST_F(RenderQueueTest, TheStrongestVirtualCameraDrivesTheMainCamera) {
    SceneObject& other = scene.createObject("Overlay");
    other.addComponent<Camera>().depth = 5;
    SceneObject& main = scene.createObject("Main");
    main.tag = "MainCamera";
    main.addComponent<Camera>().depth = -1;
    SceneObject& weak = scene.createObject("Weak");
    weak.addComponent<VirtualCamera>().priority = 1;
    SceneObject& strong = scene.createObject("Strong");
    strong.transform().setPosition({3, 4, 5});
    auto& vcam = strong.addComponent<VirtualCamera>();
    vcam.priority = 20;
    vcam.lens.farClipPlane = 150;
    build();
    ASSERT_EQ(queue.views.size(), 2u);
    EXPECT_EQ(queue.views[0].depth, -1);  // lowest depth first
    EXPECT_EQ(queue.views[0].farClip, 150);
    EXPECT_EQ(queue.views[0].position, Vec3(3, 4, 5));
    EXPECT_EQ(queue.views[1].farClip, 1000);  // the overlay camera keeps its own lens
    strong.setActive(false);
    build();
    EXPECT_EQ(queue.views[0].farClip, weak.getComponent<VirtualCamera>()->lens.farClipPlane);
    EXPECT_EQ(queue.views[0].position, weak.transform().position());
}

TEST(CameraMatrices, ForwardIsIntoTheScreenAndRightIsRight) {
    const Mat4 vp = Camera::projectionMatrix(60, 16.0f / 9, 0.3f, 100) *
                    Camera::viewMatrix({0, 0, 0}, math::fromEuler(0, 90, 0));  // yaw right: facing +x
    const Vec4 ahead = vp * Vec4(10, 0, 0, 1);
    EXPECT_NEAR(ahead.x / ahead.w, 0, 1e-5f);
    EXPECT_GT(ahead.w, 0);                       // in front
    const Vec4 right = vp * Vec4(10, 0, -3, 1);  // -z is on the right when facing +x
    EXPECT_GT(right.x / right.w, 0.1f);
    const Vec4 up = vp * Vec4(10, 3, 0, 1);
    EXPECT_GT(up.y / up.w, 0.1f);
}

}  // namespace
