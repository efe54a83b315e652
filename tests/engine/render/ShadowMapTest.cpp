// The sun's shadow map kept between frames: the grid it lies on (headless), and that a kept map
// is bit for bit the one drawn whole (offscreen GL; SDL_VIDEODRIVER=offscreen without a display).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/App.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screenshot.h"
#include "engine/render/ShadowView.h"
#include "tests/support/SandboxScene.h"

using namespace engine;

namespace {

std::string show(const TexelRect& r) {
    return "{" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height) + "}";
}

TEST(ShadowView, GridRectanglesWrapIntoTheMapInUpToFourPieces) {
    struct Case {
        TexelRect grid;
        std::vector<TexelRect> map;  // pieces as they lie in a map of 100 texels
        std::vector<std::pair<int, int>> tiles;
    };
    const Case cases[] = {
        {{10, 20, 30, 40}, {{10, 20, 30, 40}}, {{0, 0}}},
        {{90, 20, 30, 10}, {{90, 20, 10, 10}, {0, 20, 20, 10}}, {{0, 0}, {1, 0}}},
        {{-20, 95, 100, 10}, {{80, 95, 20, 5}, {0, 95, 80, 5}, {80, 0, 20, 5}, {0, 0, 80, 5}},
         {{-1, 0}, {0, 0}, {-1, 1}, {0, 1}}},
        {{-200, -100, 100, 100}, {{0, 0, 100, 100}}, {{-2, -1}}},
        {{5, 5, 0, 10}, {}, {}},
    };
    for (const Case& c : cases) {
        std::array<MapPiece, 4> pieces;
        const int n = wrapPieces(c.grid, 100, pieces);
        ASSERT_EQ(n, int(c.map.size())) << show(c.grid);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(pieces[size_t(i)].map, c.map[size_t(i)]) << show(c.grid) << " piece " << i << " " << show(pieces[size_t(i)].map);
            EXPECT_EQ(pieces[size_t(i)].tileX, c.tiles[size_t(i)].first) << show(c.grid);
            EXPECT_EQ(pieces[size_t(i)].tileY, c.tiles[size_t(i)].second) << show(c.grid);
        }
    }
}

TEST(ShadowView, WhatABoxMovedOntoIsWhatItDidNotCoverBefore) {
    struct Case {
        TexelRect now, before;
        long area;  // uncovered texels
        int count;
    };
    const Case cases[] = {
        {{0, 0, 100, 100}, {0, 0, 100, 100}, 0, 0},
        {{128, 0, 100, 100}, {0, 0, 100, 100}, 10000, 1},  // no overlap: all of it
        {{20, 0, 100, 100}, {0, 0, 100, 100}, 2000, 1},
        {{-20, 30, 100, 100}, {0, 0, 100, 100}, 2000 + 30 * 80, 2},
        {{0, 0, 100, 100}, {10, 10, 20, 20}, 10000 - 400, 4},  // a hole: four parts around it
    };
    for (const Case& c : cases) {
        std::array<TexelRect, 4> parts;
        const int n = uncovered(c.now, c.before, parts);
        EXPECT_EQ(n, c.count) << show(c.now);
        long area = 0;
        for (int i = 0; i < n; ++i) {
            area += parts[size_t(i)].area();
            EXPECT_FALSE(parts[size_t(i)].overlaps(c.before)) << show(parts[size_t(i)]);
            EXPECT_EQ(parts[size_t(i)].intersect(c.now), parts[size_t(i)]) << show(parts[size_t(i)]);
            for (int j = 0; j < i; ++j) EXPECT_FALSE(parts[size_t(i)].overlaps(parts[size_t(j)]));
        }
        EXPECT_EQ(area, c.area) << show(c.now);
    }
}

TEST(ShadowView, NearbyRectanglesMergeAndFarOnesStayApart) {
    std::vector<TexelRect> rects{{0, 0, 10, 10}, {5, 5, 10, 10}, {500, 500, 20, 20}, {12, 0, 10, 10}, {0, 0, 0, 5}};
    mergeRects(rects, 64);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], (TexelRect{0, 0, 22, 15}));
    EXPECT_EQ(rects[1], (TexelRect{500, 500, 20, 20}));

    std::vector<TexelRect> crowd;
    for (int i = 0; i <= int(kMergedRectsAtMost); ++i) crowd.push_back({i * 1000, 0, 10, 10});
    mergeRects(crowd, 64);
    ASSERT_EQ(crowd.size(), 1u) << "too many groups: one around them all";
    EXPECT_EQ(crowd[0], (TexelRect{0, 0, int(kMergedRectsAtMost) * 1000 + 10, 10}));

    // More parts than can be paired up, most of them one rider: they gather round the rider and
    // the two far movers, not into one rectangle over all three.
    std::vector<TexelRect> parts{{900, 40, 30, 20}, {-600, 300, 25, 25}};
    for (int i = 0; i < int(kMergedRectsAtMost) + 8; ++i) parts.push_back({(i * 7) % 30, (i * 11) % 40, 9, 12});
    const std::vector<TexelRect> before = parts;
    mergeRects(parts, 64);
    ASSERT_EQ(parts.size(), 3u);
    long area = 0;
    for (const TexelRect& r : parts) area += r.area();
    EXPECT_LT(area, 2 * (39 * 52 + 30 * 20 + 25 * 25));
    for (const TexelRect& r : before)
        EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [&](const TexelRect& m) { return m.intersect(r) == r; }))
            << show(r) << " is left out";
}

TEST(ShadowView, TheBoxStepsInWholeMarginsOnAGridThatStaysPut) {
    SunSetup sun;
    sun.shadowDistance = 80;
    ViewSetup view;
    view.rotation = glm::angleAxis(glm::radians(30.0f), Vec3(0, 1, 0));
    const int mapSize = 1024;
    const ShadowView start = shadowViewFor(sun, view, mapSize);
    EXPECT_EQ(start.size, mapSize + kShadowStepTexels);
    EXPECT_FLOAT_EQ(start.texel, 80.0f / float(mapSize));
    int steps = 0, depthSteps = 0;
    ShadowView last = start;
    for (int i = 1; i <= 400; ++i) {
        view.position = Vec3(0.1f, 0.02f, 0.25f) * float(i);  // 100 m
        const ShadowView v = shadowViewFor(sun, view, mapSize);
        if (!v.sameGrid(last)) {
            ++depthSteps;
        } else if (!(v.region() == last.region())) {
            ++steps;
            EXPECT_EQ((v.originX - last.originX) % kShadowStepTexels, 0);
            EXPECT_EQ((v.originY - last.originY) % kShadowStepTexels, 0);
            EXPECT_LE(std::abs(v.originX - last.originX) + std::abs(v.originY - last.originY), 2 * kShadowStepTexels);
        }
        EXPECT_FLOAT_EQ(v.zFar - v.zNear, start.zFar - start.zNear) << "the depth resolution stays";
        last = v;
    }
    // A step of 10 m: about one across per 10 m travelled; the depth range stays.
    EXPECT_GE(steps, 6);
    EXPECT_EQ(depthSteps, 0);

    // A point in the box lands on the same texel whether seen through the box or through its tile
    // (with the tile's offset): the two projections put the grid in one place, wherever the seams.
    last.placeSeams();
    const Vec3 p = view.position + Vec3(3, 0, 12);
    const Vec4 box = last.boxViewProj() * Vec4(p, 1), tile = last.sampleViewProj() * Vec4(p, 1);
    const Vec2 low = last.sampleLow();
    EXPECT_NEAR((box.x * 0.5f + 0.5f) + low.x, tile.x * 0.5f + 0.5f, 1e-5f);
    EXPECT_NEAR((box.y * 0.5f + 0.5f) + low.y, tile.y * 0.5f + 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(box.z, tile.z);
}

// A changed depth range redraws the whole map: over a ride as long as the longest level, either way
// along it and across, under a high and a low sun, it stays, and holds the ground in the box and
// what stands up to kShadowCasterReach toward the sun from it.
TEST(ShadowView, TheDepthRangeStaysForALevelsLengthAndHoldsWhatCasts) {
    for (const Vec3 sunDirection : {Vec3(0.45f, -0.75f, 0.5f), Vec3(-0.2f, -0.3f, -0.9f)}) {
        SunSetup sun;
        sun.direction = glm::normalize(sunDirection);
        const float radius = sun.shadowDistance * 0.5f;
        for (const Vec3 along : {Vec3(0, 0, 1), Vec3(0, 0, -1), Vec3(1, 0, 0), Vec3(0.6f, 0.02f, 0.8f)}) {
            ViewSetup view;
            view.rotation = glm::angleAxis(std::atan2(along.x, along.z), Vec3(0, 1, 0));
            const ShadowView start = shadowViewFor(sun, view, 1536);
            for (float metres = 0; metres <= 1200; metres += 2) {
                view.position = Vec3(0, 3, 0) + along * metres;
                const ShadowView v = shadowViewFor(sun, view, 1536);
                ASSERT_TRUE(v.sameGrid(start)) << "the depth range stepped " << metres << " m along";
                const Vec3 centre = view.position + view.rotation * Vec3(0, 0, radius);
                for (float dx : {-radius, radius})
                    for (float dz : {-radius, radius})
                        for (float height : {-10.0f, 30.0f}) {
                            const Vec3 ground(centre.x + dx, height, centre.z + dz);
                            for (const Vec3& p : {ground, ground - sun.direction * (kShadowCasterReach - 1)}) {
                                const float depth = (v.boxViewProj() * Vec4(p, 1)).z;
                                ASSERT_GT(depth, -1.0f) << metres << " m along";
                                ASSERT_LT(depth, 1.0f) << metres << " m along";
                            }
                        }
            }
        }
    }
}

TEST(ShadowView, SeamsGoBehindTheCameraSoWhatIsAheadLiesInOneTile) {
    SunSetup sun;
    for (float yaw : {0.0f, 90.0f, 180.0f, 270.0f, 45.0f}) {
        ViewSetup view;
        view.position = Vec3(37, 2, -120);
        view.rotation = glm::angleAxis(glm::radians(yaw), Vec3(0, 1, 0));
        ShadowView v = shadowViewFor(sun, view, 1024);
        v.placeSeams();
        // The stretch from the camera on, the way it looks, up to most of a map's width.
        const int reach = v.size - 2 * kShadowStepTexels;
        const int ex = int(v.eye.x), ey = int(v.eye.y);
        const TexelRect ahead{v.ahead.x >= 0 ? ex : ex - reach, v.ahead.y >= 0 ? ey : ey - reach, reach, reach};
        std::array<MapPiece, 4> pieces;
        EXPECT_EQ(v.pieces(ahead, pieces), 1) << "yaw " << yaw;
        EXPECT_EQ(v.onGrid(pieces[0]), ahead) << "yaw " << yaw;
    }
}

TEST(ShadowView, ACastersFootprintHoldsItsShadowsTexels) {
    SunSetup sun;
    sun.shadowDistance = 20;
    const ShadowView v = shadowViewFor(sun, ViewSetup{}, 512);
    MeshBounds unitBox;
    unitBox.radius = std::sqrt(0.75f);
    const Mat4 model = glm::scale(glm::translate(Mat4(1.0f), Vec3(1, 0.5f, 6)), Vec3(2, 1, 1));
    const TexelRect r = casterFootprint(model, unitBox, v);
    // Every corner of the stretched box falls inside, at least a texel from the edge.
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
        const Vec4 l = v.lightView * (model * Vec4(corner, 1));
        const float x = l.x / v.texel, y = l.y / v.texel;
        EXPECT_GE(x, float(r.x + 1));
        EXPECT_LE(x, float(r.x + r.width - 1));
        EXPECT_GE(y, float(r.y + 1));
        EXPECT_LE(y, float(r.y + r.height - 1));
    }
    EXPECT_LT(r.width, 2 * int(2 * 1.74f / v.texel)) << "about the sphere's width";
    // A long thin box seen side on: its box is far narrower than its sphere one way.
    MeshBounds withBox = unitBox;
    withBox.halfExtents = Vec3(0.5f);
    const Mat4 pole = glm::scale(glm::translate(Mat4(1.0f), Vec3(1, 0.5f, 6)), Vec3(0.1f, 0.1f, 4));
    const TexelRect sphere = casterFootprint(pole, unitBox, v), box = casterFootprint(pole, withBox, v);
    EXPECT_EQ(box.intersect(sphere), box);
    EXPECT_LT(box.area() * 2, sphere.area());
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
        const Vec4 l = v.lightView * (pole * Vec4(corner, 1));
        EXPECT_GE(l.x / v.texel, float(box.x + 1));
        EXPECT_LE(l.x / v.texel, float(box.x + box.width - 1));
        EXPECT_GE(l.y / v.texel, float(box.y + 1));
        EXPECT_LE(l.y / v.texel, float(box.y + box.height - 1));
    }
    EXPECT_EQ(casterFootprint(model, MeshBounds{}, v), v.region()) << "without bounds: everywhere";
    Mat4 broken = model;
    broken[3].x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(casterFootprint(broken, unitBox, v), v.region()) << "a pose gone bad: everywhere";

    ViewSetup lost;
    lost.position = Vec3(std::numeric_limits<float>::infinity(), 0, 1e30f);
    const ShadowView far = shadowViewFor(sun, lost, 512);
    EXPECT_EQ(far.size, 512 + kShadowStepTexels);
    EXPECT_TRUE(std::isfinite(far.zNear) && std::isfinite(far.zFar));
}

// Two copies of the render sandbox drawn side by side: one keeps its shadow map, one draws it whole
// every frame.
struct KeptShadowMapTest : ::testing::Test {
    struct Rig {
        App app;
        Renderer* renderer = nullptr;
        SceneObject* ball = nullptr;
    };
    Rig kept, whole;
    void SetUp() override {
        for (Rig* rig : {&kept, &whole}) {
            rig->app.registerScene("Sandbox", [](Scene& s) {
                buildRenderSandbox(s);
                return true;
            });
            ASSERT_TRUE(rig->app.loadSceneNow("Sandbox"));
            // A short shadow distance: small texels, and a box that steps every couple of metres.
            rig->app.find("/Sun")->getComponent<Light>()->shadowDistance = 24;
            rig->ball = rig->app.find("/Ball");
            for (int i = 0; i < 2; ++i) mover(rig->app, i);
            std::string error;
            ASSERT_FALSE(captureFrame(rig->app, 320, 180, &error).rgba.empty()) << error;
            rig->renderer = rig->app.system<RenderSystem>()->renderer();
        }
        whole.renderer->keepShadowMap = false;
    }
    void TearDown() override { RenderQuality::setOverride(std::nullopt); }

    static void mover(App& app, int i) {
        SceneObject& o = app.scene().createObject("Mover" + std::to_string(i));
        o.addComponent<MeshFilter>().shape = i == 0 ? "box" : "sphere";
        o.addComponent<MeshRenderer>();
    }
};

TEST_F(KeptShadowMapTest, AKeptMapIsBitForBitTheOneDrawnWhole) {
    for (RenderTier tier : {RenderTier::High, RenderTier::Medium}) {
        RenderQuality::setOverride(RenderQuality::forTier(tier));
        int strips = 0, redrawn = 0, movingTexels = 0;
        for (int i = 0; i < 48; ++i) {
            const float t = float(i);
            for (Rig* rig : {&kept, &whole}) {
                App& app = rig->app;
                // The camera rides on (the sun's box steps), one mover near it and one far off.
                app.find("/Main Camera")->transform().setPosition({-9 + 0.1f * t, 7, -16 + 0.4f * t});
                app.find("/Mover0")->transform().setPosition({-2 + 0.05f * t, 0.6f, 2 + 0.4f * t});
                app.find("/Mover1")->transform().setPosition({7, 1 + 0.1f * std::sin(t), 22 + 0.4f * t});
                // A still crate is pushed once (it leaves the kept map, then joins it where it
                // stopped); the ball goes.
                if (i == 10) app.find("/Box0")->transform().setPosition({-6.3f, 0.5f, 2.4f});
                rig->ball->setActive(i < 30);
                app.frame(1.0 / 60);
            }
            std::string error;
            const FrameImage a = captureFrame(kept.app, 320, 180, &error), b = captureFrame(whole.app, 320, 180, &error);
            ASSERT_FALSE(a.rgba.empty()) << error;
            EXPECT_TRUE(a.rgba == b.rgba) << "frame " << i << ", tier " << int(tier);
            int sizeA = 0, sizeB = 0;
            const std::vector<uint32_t> mapA = kept.renderer->shadowMapTexels(&sizeA);
            const std::vector<uint32_t> mapB = whole.renderer->shadowMapTexels(&sizeB);
            ASSERT_EQ(sizeA, RenderQuality::current().shadowMapSize + kShadowStepTexels);
            ASSERT_EQ(sizeA, sizeB);
            if (mapA != mapB) {
                size_t differ = 0;
                for (size_t k = 0; k < mapA.size(); ++k) differ += mapA[k] != mapB[k];
                ADD_FAILURE() << differ << " texels differ in frame " << i << ", tier " << int(tier);
            }
            const RenderStats& s = kept.renderer->stats();
            EXPECT_TRUE(whole.renderer->stats().stillShadowsDrawn);
            // Until the sandbox's casters count as still, the ground moves: the whole map it is.
            if (i > int(RenderQueue::kStillFrames) && s.stillShadowsDrawn) ++redrawn;
            // A strip the box moved onto is a margin wide; what the movers covered is far smaller.
            if (!s.stillShadowsDrawn && s.stillShadowTexels >= long(kShadowStepTexels) * sizeA) ++strips;
            movingTexels += s.movingShadowTexels > 0;
        }
        // The paths were taken: strips, changed casters and the movers' last places drawn alone,
        // the whole map rarely.
        EXPECT_GE(strips, 3) << "tier " << int(tier);
        EXPECT_LE(redrawn, 2) << "tier " << int(tier);
        EXPECT_EQ(movingTexels, 48);
    }
}

// The shading's depth bias is kept in metres whatever the depth range: a big crate's shadow lies on
// the ground where the sun puts it, as dark as the sun's strength says, on both tiers with a map.
TEST_F(KeptShadowMapTest, ACratesShadowFallsWhereTheSunPutsIt) {
    App& app = kept.app;
    const Vec3 toSun = -app.find("/Sun")->transform().forward();
    const Vec3 top = app.find("/Box Big")->transform().position() + Vec3(0, 1, 0);
    const Vec3 shadowed = top - toSun * (top.y / toSun.y);  // where the sun's ray past the top's middle lands
    const Vec3 lit = shadowed + Vec3(2, 0, -4);  // open ground in front of it
    for (RenderTier tier : {RenderTier::High, RenderTier::Medium}) {
        RenderQuality::setOverride(RenderQuality::forTier(tier));
        app.frame(1.0 / 60);
        const FrameImage img = captureFrame(app, 640, 360);
        ASSERT_FALSE(img.rgba.empty());
        const ViewSetup& view = kept.renderer->lastMainView();
        const Mat4 viewProj = Camera::projectionMatrix(view.fieldOfView, 640.0f / 360.0f, view.nearClip, view.farClip) *
                              Camera::viewMatrix(view.position, view.rotation);
        auto brightness = [&](const Vec3& p) {
            const Vec4 c = viewProj * Vec4(p, 1);
            const int x = int((c.x / c.w * 0.5f + 0.5f) * 640), y = int((0.5f - c.y / c.w * 0.5f) * 360);
            EXPECT_TRUE(x >= 0 && x < 640 && y >= 0 && y < 360) << "off screen";
            const uint8_t* px = img.pixel(std::clamp(x, 0, 639), std::clamp(y, 0, 359));
            return int(px[0]) + int(px[1]) + int(px[2]);
        };
        const int dark = brightness(shadowed), light = brightness(lit);
        EXPECT_LT(dark * 10, light * 7) << "tier " << int(tier);
    }
}

TEST_F(KeptShadowMapTest, MovingCastersFarApartGetARectangleEach) {
    RenderQuality::setOverride(RenderQuality::forTier(RenderTier::High));
    kept.app.find("/Sun")->getComponent<Light>()->shadowDistance = 80;  // both well inside the box
    auto movingTexels = [&](Vec3 second) {
        kept.app.find("/Mover0")->transform().setPosition({0, 0.6f, 4});
        kept.app.find("/Mover1")->transform().setPosition(second);
        kept.app.frame(1.0 / 60);
        EXPECT_FALSE(captureFrame(kept.app, 320, 180).rgba.empty());
        return kept.renderer->stats().movingShadowTexels;
    };
    const long together = movingTexels({0.5f, 1.6f, 4.5f});
    const long apart = movingTexels({7, 1, 14});
    ASSERT_GT(together, 0);
    // Apart, each needs about as many texels as both together (the sphere is the bigger one); one
    // rectangle around both would be far bigger.
    EXPECT_LT(apart, 3 * together);
}

}  // namespace
