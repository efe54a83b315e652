// Offscreen rendering end to end: needs SDL_VIDEODRIVER=offscreen (set by the test runner) when
// there is no display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "engine/core/App.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderEnvironment.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ScreenFader.h"
#include "engine/render/Screenshot.h"
#include "engine/render/UiDrawList.h"
#include "engine/render/VirtualCamera.h"
#include "tests/support/SandboxScene.h"

using namespace engine;

namespace {

struct ScreenshotTest : ::testing::Test {
    App app;
    UiDrawList ui;
    void SetUp() override {
        app.registerScene("Sandbox", [](Scene& s) {
            buildRenderSandbox(s);
            return true;
        });
        ASSERT_TRUE(app.loadSceneNow("Sandbox"));
        app.runFrames(2, 1.0 / 60);
    }
    void TearDown() override { setUiDrawSource({}); }

    // A unit box that casts and takes shadows.
    SceneObject& box(const char* name, Vec3 position) {
        SceneObject& o = app.scene().createObject(name);
        o.transform().setPosition(position);
        o.addComponent<MeshFilter>().shape = "box";
        o.addComponent<MeshRenderer>();
        return o;
    }

    // A solid quad in window pixels (origin bottom-left).
    void uiRect(float x0, float y0, float x1, float y1, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                uint32_t texture = 0) {
        const auto base = uint32_t(ui.vertices.size());
        ui.vertices.push_back({x0, y0, 0, 1, r, g, b, a});
        ui.vertices.push_back({x1, y0, 1, 1, r, g, b, a});
        ui.vertices.push_back({x1, y1, 1, 0, r, g, b, a});
        ui.vertices.push_back({x0, y1, 0, 0, r, g, b, a});
        const auto first = uint32_t(ui.indices.size());
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) ui.indices.push_back(base + i);
        ui.cmds.push_back({texture, first, 6});
        setUiDrawSource([this]() -> const UiDrawList& { return ui; });
    }

    FrameImage capture() {
        std::string error;
        FrameImage img = captureFrame(app, 640, 360, &error);
        EXPECT_FALSE(img.rgba.empty()) << error;
        if (const char* dir = std::getenv("MOTOSTUNT_SHOT_DIR")) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            writePng(std::filesystem::path(dir) / (std::string(info->name()) + ".png"), img);
        }
        return img;
    }
};

// Image rows run top to bottom; UI coordinates bottom to top.
const uint8_t* uiPixel(const FrameImage& img, int x, int yFromBottom) {
    return img.pixel(x, img.height - 1 - yFromBottom);
}

TEST_F(ScreenshotTest, SandboxShowsSkyGroundAndUi) {
    uiRect(20, 20, 120, 70, 230, 20, 30, 255);
    const FrameImage img = capture();
    ASSERT_EQ(img.width, 640);
    std::set<uint32_t> colours;
    for (int y = 0; y < img.height; y += 7)
        for (int x = 0; x < img.width; x += 7) {
            const uint8_t* p = img.pixel(x, y);
            colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
    EXPECT_GT(colours.size(), 50u) << "the image is close to uniform";

    const uint8_t* button = uiPixel(img, 70, 45);
    EXPECT_EQ(button[0], 230);
    EXPECT_EQ(button[1], 20);
    EXPECT_EQ(button[2], 30);

    const uint8_t* sky = img.pixel(320, 5);  // top of the picture: sky, blue above the rest
    EXPECT_GT(sky[2], sky[0]);
    EXPECT_GT(sky[2], 150);
}

TEST_F(ScreenshotTest, UiBlendsOverTheSceneAndSamplesTextures) {
    UiTexture checker{2, 1, {0, 255, 0, 255, 0, 0, 255, 255}, 1};
    registerUiTexture(7, &checker);
    uiRect(0, 0, 640, 360, 0, 0, 0, 0);              // fully transparent: changes nothing
    uiRect(300, 100, 340, 140, 255, 255, 255, 128);  // half white
    uiRect(400, 100, 480, 140, 255, 255, 255, 255, 7);
    const FrameImage img = capture();
    unregisterUiTexture(7);
    const uint8_t* half = uiPixel(img, 320, 120);
    EXPECT_GT(half[0], 120);  // lighter than the scene behind, not opaque white
    EXPECT_LT(half[0], 250);
    const uint8_t* left = uiPixel(img, 405, 120);
    const uint8_t* right = uiPixel(img, 475, 120);
    EXPECT_GT(left[1], 200);
    EXPECT_LT(left[2], 60);
    EXPECT_GT(right[2], 200);
    EXPECT_LT(right[1], 60);
}

TEST_F(ScreenshotTest, PlainShapesAndTextureRunsOfOneDrawKeepTheirOrder) {
    UiTexture green{1, 1, {0, 255, 0, 255}, 1};
    registerUiTexture(9, &green);
    // One command, as the UI system hands it over: a plain red square, a textured one over part of
    // it, then a plain blue one over part of the textured one, and a see-through black one over
    // part of that (opaque runs are drawn without blending; the one after must blend again).
    auto quad = [this](float x0, float x1, bool plain, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        const auto base = uint32_t(ui.vertices.size());
        const float uv = plain ? kUiPlainWhiteUv : 0.5f;
        // Tall enough that the plain ones get their own draws (opaque ones unblended).
        for (Vec2 p : {Vec2(x0, 100), Vec2(x1, 100), Vec2(x1, 300), Vec2(x0, 300)})
            ui.vertices.push_back({p.x, p.y, uv, uv, r, g, b, a});
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) ui.indices.push_back(base + i);
    };
    quad(100, 200, true, 255, 255, 0, 255);    // yellow
    quad(150, 250, false, 255, 255, 255, 255);  // white tint on the green texel: green
    quad(200, 300, true, 0, 255, 255, 255);     // cyan
    quad(270, 330, true, 0, 0, 0, 128);         // half black: dark cyan, then half the scene
    ui.cmds.push_back({9, 0, uint32_t(ui.indices.size())});
    setUiDrawSource([this]() -> const UiDrawList& { return ui; });
    const FrameImage img = capture();
    unregisterUiTexture(9);
    struct Probe {
        int x;
        uint8_t r, g, b;
    };
    for (const Probe& p : {Probe{120, 255, 255, 0}, Probe{175, 0, 255, 0}, Probe{225, 0, 255, 255},
                           Probe{250, 0, 255, 255}, Probe{285, 0, 127, 127}}) {
        const uint8_t* px = uiPixel(img, p.x, 130);
        EXPECT_NEAR(px[0], p.r, 1) << "x " << p.x;
        EXPECT_NEAR(px[1], p.g, 1) << "x " << p.x;
        EXPECT_NEAR(px[2], p.b, 1) << "x " << p.x;
    }
}

TEST_F(ScreenshotTest, ABackdropHidesTheSceneAndCoversTheScreenItWasLaidOutFor) {
    uiRect(100, 100, 200, 200, 255, 255, 255, 128);  // half white, over the backdrop
    struct Case {
        float backdropWidth;
        bool sceneShowsOnTheRight;
    };
    for (const Case& c : {Case{640, false}, Case{320, true}}) {
        SCOPED_TRACE(c.backdropWidth);
        ui.backdrop = UiBackdrop{10, 20, 30, c.backdropWidth, 360};
        const FrameImage img = capture();
        for (int y = 0; y < 360; y += 20)
            for (int x = 0; x < 320; x += 20) {
                if (x >= 100 && x < 200 && y >= 100 && y < 200) continue;
                const uint8_t* p = uiPixel(img, x, y);
                ASSERT_EQ(p[0] << 16 | p[1] << 8 | p[2], 10 << 16 | 20 << 8 | 30) << x << ", " << y;
            }
        const uint8_t* half = uiPixel(img, 150, 150);
        EXPECT_NEAR(half[0], (255 + 10) / 2, 2);
        EXPECT_NEAR(half[2], (255 + 30) / 2, 2);
        const uint8_t* right = uiPixel(img, 500, 300);  // the sandbox's sky when the backdrop stops short
        EXPECT_EQ(right[0] == 10 && right[1] == 20 && right[2] == 30, !c.sceneShowsOnTheRight);
    }
}

TEST_F(ScreenshotTest, StillCastersShadowMapIsDrawnOnceThenOnlyWhereACasterChanges) {
    std::string error;
    std::vector<bool> whole;
    std::vector<long> texels;
    FrameImage first;
    SceneObject* crate = nullptr;
    // The sandbox's casters hold still from the renderer's first frame on; the crate comes later,
    // holds still, and is pushed.
    const int arrives = 10, pushed = 22;
    for (int i = 0; i < 26; ++i) {
        if (i == arrives) crate = &box("StillCrate", {0, 0.5f, 4});
        if (i == pushed) crate->transform().setPosition({0.5f, 0.5f, 4});
        app.frame(1.0 / 60);
        FrameImage img = captureFrame(app, 640, 360, &error);
        ASSERT_FALSE(img.rgba.empty()) << error;
        if (i == arrives + int(RenderQueue::kStillFrames)) first = img;
        if (i == pushed - 1) {
            EXPECT_EQ(img.rgba, first.rgba) << "a kept map shades as the drawn one did";
        }
        whole.push_back(app.system<RenderSystem>()->renderer()->stats().stillShadowsDrawn);
        texels.push_back(app.system<RenderSystem>()->renderer()->stats().stillShadowTexels);
    }
    // Drawn whole once, in the first frame: what the renderer has not seen before counts as still.
    // Then only around the crate: when it comes, and from its push on (it moves, and where it was
    // last frame is drawn again while it counts as moving); reused in between.
    EXPECT_EQ(std::count(whole.begin(), whole.end(), true), 1) << ::testing::PrintToString(whole);
    EXPECT_TRUE(whole[0]);
    const long all = texels[0];
    for (int i = 1; i < 26; ++i) {
        EXPECT_FALSE(whole[size_t(i)]) << "frame " << i;
        if (i == arrives || i >= pushed) {
            EXPECT_GT(texels[size_t(i)], 0) << "frame " << i;
            EXPECT_LT(texels[size_t(i)] * 20, all) << "frame " << i << ": only around the crate";
        } else {
            EXPECT_EQ(texels[size_t(i)], 0) << "frame " << i;
        }
    }
}

TEST_F(ScreenshotTest, AMovingCastersShadowLeavesNoTraceInTheKeptMap) {
    box("StillCrate", {0, 0.5f, 4});
    std::string error;
    auto frame = [&] {
        app.frame(1.0 / 60);
        FrameImage img = captureFrame(app, 640, 360, &error);
        EXPECT_FALSE(img.rgba.empty()) << error;
        return img;
    };
    for (int i = 0; i < 12; ++i) frame();
    const FrameImage alone = frame();

    SceneObject& mover = box("MovingCrate", {-1.5f, 0.8f, 3});
    FrameImage riding;
    for (int i = 0; i < 10; ++i) {
        mover.transform().setPosition({-1.5f + 0.3f * float(i), 0.8f, 3});
        riding = frame();
        EXPECT_FALSE(app.system<RenderSystem>()->renderer()->stats().stillShadowsDrawn) << "frame " << i;
        // It comes as a still caster (nothing says yet that it moves), and moves from then on.
        if (i > 0) {
            EXPECT_GT(app.system<RenderSystem>()->renderer()->stats().movingShadowTexels, 0) << "frame " << i;
        }
    }
    EXPECT_NE(riding.rgba, alone.rgba);

    mover.setActive(false);
    const FrameImage after = frame();
    EXPECT_FALSE(app.system<RenderSystem>()->renderer()->stats().stillShadowsDrawn);
    EXPECT_EQ(after.rgba, alone.rgba) << "the kept map still holds the mover's shadow";
}

TEST_F(ScreenshotTest, FaderCoversEverythingThenClears) {
    auto& fader = app.scene().createObject("Fader").addComponent<ScreenFader>();
    uiRect(20, 20, 120, 70, 230, 20, 30, 255);
    fader.fadeOut(1.0f);
    FrameImage img = capture();
    for (auto [x, y] : {std::pair{70, 45}, {320, 5}, {600, 300}}) {
        const uint8_t* p = img.pixel(x, y);
        EXPECT_EQ(p[0] + p[1] + p[2], 0) << x << "," << y;
    }
    Time::timeScale = 0;  // the fade runs on real time, also in a paused game
    app.runFrames(70, 1.0 / 60);
    Time::timeScale = 1;
    EXPECT_EQ(fader.alpha(), 0.0f);
    img = capture();
    EXPECT_EQ(uiPixel(img, 70, 45)[0], 230);
}

// Half way through a fade every pixel is what a black overlay of the fader's alpha makes of it:
// the lit scene, an emissive ring brighter than white, the sky and the UI, plain, see-through and
// textured; also looking into the sun, whose disc is added over the sky.
TEST_F(ScreenshotTest, AFadeDarkensEverythingAsABlackOverlayWould) {
    UiTexture checker{2, 1, {0, 255, 0, 255, 0, 0, 255, 180}, 1};
    registerUiTexture(7, &checker);
    uiRect(20, 20, 120, 70, 230, 20, 30, 255);
    uiRect(300, 100, 340, 140, 255, 255, 255, 128);
    uiRect(400, 100, 480, 140, 255, 255, 255, 255, 7);
    auto& fader = app.scene().createObject("Fader").addComponent<ScreenFader>();
    fader.fadeOut(1.0f);
    app.runFrames(25, 1.0 / 60);
    const float alpha = fader.alpha();
    ASSERT_GT(alpha, 0.2f);
    ASSERT_LT(alpha, 0.8f);
    const float keep = 1.0f - float(std::lround(alpha * 255)) / 255.0f;
    SceneObject* camera = app.scene().findWithTag("MainCamera");
    ASSERT_TRUE(camera);
    const Vec3 asBuilt = camera->transform().eulerAngles();
    for (Vec3 euler : {asBuilt, Vec3(-42, 255, 0)}) {
        camera->transform().setEulerAngles(euler);
        fader.setEnabled(true);
        const FrameImage faded = capture();
        fader.setEnabled(false);
        const FrameImage clear = capture();
        int worst = 0;
        for (int y = 0; y < clear.height; y += 2)
            for (int x = 0; x < clear.width; x += 2) {
                const uint8_t *a = clear.pixel(x, y), *b = faded.pixel(x, y);
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int(std::lround(a[c] * keep)) - int(b[c])));
            }
        EXPECT_LE(worst, 2) << "levels off the overlay's look, camera at " << euler.x << "," << euler.y;
    }
    unregisterUiTexture(7);
}

TEST_F(ScreenshotTest, VirtualCameraDrivesTheMainCamera) {
    // Straight down from 40 m above the track: track grey in the middle, grass at the sides.
    SceneObject& rig = app.scene().createObject("Rig");
    rig.transform().setPosition({0, 40, 20});
    rig.transform().setEulerAngles({90, 0, 0});
    auto& vcam = rig.addComponent<VirtualCamera>();
    FrameImage img = capture();
    const uint8_t* side = img.pixel(40, 180);
    EXPECT_GT(side[1], side[2] + 30) << "expected grass, not sky";
    const uint8_t* track = img.pixel(320, 180);
    EXPECT_NEAR(track[0], track[2], 12);
    // A lens far clip short of the ground leaves only the sky below the horizon.
    vcam.lens.farClipPlane = 20;
    img = capture();
    const Color below = EnvironmentSettings{}.ground;
    for (const uint8_t* p : {img.pixel(40, 180), img.pixel(320, 180)}) {
        EXPECT_NEAR(p[0], below.r * 255, 3);
        EXPECT_NEAR(p[1], below.g * 255, 3);
        EXPECT_NEAR(p[2], below.b * 255, 3);
    }
}

// The sky's colour for a view direction, worked out here per pixel: the dome is coloured at its
// corners and the disc drawn apart, so their seams and rings show as differences from it.
Vec3 skyAt(Vec3 dir, Vec3 toSun, const EnvironmentSettings& env, const Light& sun) {
    const auto mix = [](const Color& a, const Color& b, float t) {
        return Vec3(a.r, a.g, a.b) * (1 - t) + Vec3(b.r, b.g, b.b) * t;
    };
    Vec3 c = dir.y >= 0 ? mix(env.skyHorizon, env.skyTop, std::pow(dir.y, 0.6f))
                        : mix(env.skyHorizon, env.ground, std::min(-dir.y * 6, 1.0f));
    const float s = std::max(glm::dot(dir, toSun), 0.0f);
    c += Vec3(sun.color.r, sun.color.g, sun.color.b) * sun.intensity *
         (std::pow(s, 800.0f) * 2 + std::pow(s, 12.0f) * 0.18f);
    return glm::clamp(c, Vec3(0), Vec3(1)) * 255.0f;
}

TEST_F(ScreenshotTest, TheSkyIsTheGradientTheHaloAndTheSun) {
    // A far clip short of everything leaves nothing but sky: along the horizon, up, into the sun
    // (also rolled) and straight down, on every tier.
    SceneObject* camera = app.scene().findWithTag("MainCamera");
    SceneObject* sunObject = app.scene().find("Sun");
    ASSERT_TRUE(camera && sunObject);
    Camera& lens = *camera->getComponent<Camera>();
    lens.farClipPlane = 0.5f;
    const Light& sun = *sunObject->getComponent<Light>();
    const Vec3 toSun = -glm::normalize(sunObject->transform().forward());
    const EnvironmentSettings env;
    for (RenderTier tier : {RenderTier::Low, RenderTier::High})
        for (Vec3 euler : {Vec3(0, 10, 0), Vec3(-40, 120, 0), Vec3(-42, 255, 0), Vec3(-38, 250, 8), Vec3(90, 0, 0)}) {
            camera->transform().setEulerAngles(euler);
            RenderQuality::setOverride(RenderQuality::forTier(tier));
            const FrameImage img = capture();
            RenderQuality::setOverride(std::nullopt);
            const float aspect = float(img.width) / float(img.height);
            const Mat4 inv = glm::inverse(
                Camera::projectionMatrix(lens.fieldOfView, aspect, lens.nearClipPlane, lens.farClipPlane) *
                Camera::viewMatrix(camera->transform().position(), camera->transform().rotation()));
            int worst = 0;
            for (int y = 0; y < img.height; y += 3)
                for (int x = 0; x < img.width; x += 3) {
                    const Vec2 ndc((x + 0.5f) / float(img.width) * 2 - 1, 1 - (y + 0.5f) / float(img.height) * 2);
                    const Vec4 a = inv * Vec4(ndc, -1, 1), b = inv * Vec4(ndc, 1, 1);
                    const Vec3 want = skyAt(glm::normalize(Vec3(b) / b.w - Vec3(a) / a.w), toSun, env, sun);
                    const uint8_t* got = img.pixel(x, y);
                    for (int k = 0; k < 3; ++k) worst = std::max(worst, int(std::abs(float(got[k]) - want[k]) + 0.5f));
                }
            EXPECT_LE(worst, 3) << RenderQuality::tierName(tier) << " looking at " << euler.x << ", " << euler.y
                                << ", " << euler.z;
        }
}

TEST_F(ScreenshotTest, FlatFacesLitAtTheirCornersLookAsLitPerPixel) {
    // Boxes, wedges and planes are lit at their corners, each face's corners alike, even where the
    // tier lights per pixel: one normal per face gives the same light. Round meshes must stay as
    // they were, so a big ball and a cylinder stand close to the camera, where lighting them at
    // their corners (or a face's corners alike) would show.
    SceneObject& ball = app.scene().createObject("BigBall");
    ball.transform().setPosition({-1.5f, 1.5f, 6});
    ball.addComponent<MeshFilter>().shape = "sphere";
    ball.getComponent<MeshFilter>()->radius = 1.5f;
    ball.addComponent<MeshRenderer>().material.color = {0.8f, 0.3f, 0.3f, 1};
    SceneObject& post = app.scene().createObject("Post");
    post.transform().setPosition({2, 1, 5});
    post.addComponent<MeshFilter>().shape = "cylinder";
    post.addComponent<MeshRenderer>();
    SceneObject& ramp = app.scene().createObject("Ramp");
    ramp.transform().setPosition({0, 0.5f, 8});
    ramp.transform().setEulerAngles({0, 30, 0});
    ramp.addComponent<MeshFilter>().shape = "wedge";
    ramp.getComponent<MeshFilter>()->size = {2, 1, 3};
    ramp.addComponent<MeshRenderer>();
    capture();  // starts the renderer
    Renderer& renderer = *app.system<RenderSystem>()->renderer();
    for (RenderTier tier : {RenderTier::Low, RenderTier::Medium, RenderTier::High}) {
        RenderQuality::setOverride(RenderQuality::forTier(tier));
        renderer.flatCornerLighting = false;
        const FrameImage before = capture();
        EXPECT_EQ(renderer.stats().cornerLitBatches, 0);
        renderer.flatCornerLighting = true;
        const FrameImage atCorners = capture();
        RenderQuality::setOverride(std::nullopt);
        EXPECT_GT(renderer.stats().cornerLitBatches, 0);
        ASSERT_EQ(before.rgba.size(), atCorners.rgba.size());
        int worst = 0, differing = 0;
        for (size_t i = 0; i < before.rgba.size(); ++i) {
            const int d = std::abs(int(before.rgba[i]) - int(atCorners.rgba[i]));
            worst = std::max(worst, d);
            differing += d > 0;
        }
        // Rounding: the same sums in another order.
        EXPECT_LE(worst, 1) << RenderQuality::tierName(tier);
        EXPECT_LT(differing, int(before.rgba.size() / 1000)) << RenderQuality::tierName(tier);
    }
}

TEST_F(ScreenshotTest, SeeThroughLayersInOnePlaneAllBlend) {
    // Two see-through layers in one plane, a wide one and a narrow one over it (as the low tier's
    // blob shadow is drawn): the narrow one darkens every pixel it covers. Were the first to write
    // depth, the second would lose the depth test on half its pixels to rounding. The reference
    // lifts the narrow layer 2 mm, out of the tie.
    const auto layer = [&](const char* name, float side, float y) -> SceneObject& {
        SceneObject& o = app.scene().createObject(name);
        o.transform().setPosition({-3, y, -4});
        o.addComponent<MeshFilter>().shape = "box";
        o.getComponent<MeshFilter>()->size = {side, 0.02f, side};
        o.addComponent<MeshRenderer>().material.color = {0, 0, 0, 0.4f};
        return o;
    };
    layer("Wide", 6, 0.1f);
    const FrameImage wide = capture();
    SceneObject& narrow = layer("Narrow", 3, 0.1f);
    const FrameImage tied = capture();
    narrow.transform().setPosition({-3, 0.102f, -4});
    const FrameImage lifted = capture();
    ASSERT_EQ(wide.rgba.size(), tied.rgba.size());
    int covered = 0, lost = 0;
    for (size_t i = 0; i < wide.rgba.size(); i += 4) {
        covered += wide.rgba[i + 1] != lifted.rgba[i + 1];
        lost += tied.rgba[i + 1] != lifted.rgba[i + 1];
    }
    EXPECT_GT(covered, 2000);
    EXPECT_LT(lost, covered / 50) << "of " << covered << " pixels under the narrow layer";
}

TEST_F(ScreenshotTest, AHeldBackFrameIsPresentedBeforeTheNextDrawsIntoTheTarget) {
    // The window presents a frame from inside the next one, through Renderer::beforeTarget: by
    // then the next frame has its shadow map, but its target must still hold the frame before.
    capture();  // starts the renderer
    RenderSystem& system = *app.system<RenderSystem>();
    Renderer& renderer = *system.renderer();
    constexpr int w = 320, h = 180;
    const OffscreenTarget target(w, h);
    ASSERT_TRUE(target.complete());
    const uint32_t fbo = target.framebuffer();

    uiRect(0, 0, 40, 40, 255, 0, 0, 255);
    system.draw(w, h, fbo);
    ui.vertices.clear();
    ui.indices.clear();
    ui.cmds.clear();
    uiRect(0, 0, 40, 40, 0, 255, 0, 255);
    int calls = 0;
    std::vector<uint8_t> before;
    renderer.beforeTarget = [&] {
        ++calls;
        before = renderer.readPixels(w, h, fbo);
    };
    system.draw(w, h, fbo);
    const std::vector<uint8_t> after = renderer.readPixels(w, h, fbo);
    system.draw(w, h, fbo);  // called once, then dropped
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(renderer.beforeTarget);
    ASSERT_EQ(before.size(), size_t(w * h * 4));
    ASSERT_EQ(after.size(), before.size());
    const size_t corner = (size_t(h - 10) * w + 10) * 4;  // rows top to bottom: the UI's bottom left
    EXPECT_EQ(before[corner], 255) << "the frame before, untouched";
    EXPECT_EQ(before[corner + 1], 0);
    EXPECT_EQ(after[corner], 0);
    EXPECT_EQ(after[corner + 1], 255);
    // The 3D part too: what the hook saw is exactly the frame before, not half a new one.
    int changed = 0;
    for (size_t i = 0; i < before.size(); i += 4) changed += i != corner && before[i] != after[i] && (i / 4) % w >= 40;
    EXPECT_EQ(changed, 0) << "the scene stands still, so only the corner may differ";
}

TEST_F(ScreenshotTest, ACameraDrawnLaterCoversTheWholeScreen) {
    // A second camera of higher depth, looking straight down at the track from 40 m: its view must
    // replace the first one everywhere (its own sky and ground, depth cleared between the two).
    SceneObject& above = app.scene().createObject("Above");
    above.transform().setPosition({0, 40, 20});
    above.transform().setEulerAngles({90, 0, 0});
    above.addComponent<Camera>().depth = 5;
    FrameImage img = capture();
    for (int x : {40, 600}) {
        const uint8_t* p = img.pixel(x, 180);
        EXPECT_GT(p[1], p[2] + 30) << "grass expected at x " << x;
    }
    // Looking straight up instead: nothing but sky, even where the first view has ground.
    above.transform().setEulerAngles({-90, 0, 0});
    img = capture();
    for (int y : {20, 180, 340}) {
        const uint8_t* p = img.pixel(320, y);
        EXPECT_GT(p[2], p[1]) << "sky expected at y " << y;
    }
}

TEST(ScreenshotFile, WritesAPng) {
    App app;
    app.registerScene("Sandbox", [](Scene& s) {
        buildRenderSandbox(s);
        return true;
    });
    ASSERT_TRUE(app.loadSceneNow("Sandbox"));
    const auto file = std::filesystem::temp_directory_path() / "motostunt_screenshot_test.png";
    std::filesystem::remove(file);
    ASSERT_TRUE(takeScreenshot(app, file, 320, 180));
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
    std::filesystem::remove(file);
}

}  // namespace
