// The speed dial: needle angle by speed (bad values included), hidden once the level is over,
// and pictures drawn at the size they cover on the screen.
#include "game/bike/SpeedoMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/ContentLoader.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiSystem.h"
#include "game/state/GameManager.h"
#include "tests/game/bike/BikeRig.h"

namespace game::test {
namespace {

// Runs the shipped speedometer prefab beside a test bike and reads back what a player would see.
// The fixture sets the window, resets the game manager and spawns the bike; placeDial then puts
// the prefab under a new canvas and points meter and dial into it. A test changes the speed, the
// game state or the window and steps a frame before it looks, since the meter reacts only as
// frames run. Window size and GameManager outlive a test, so they are restored at the end. The
// dial art test needs no scene: it paints both pictures itself and samples single pixels.
struct SpeedoMeterTest : ::testing::Test {
    BikeRig rig;
    SpeedoMeter* meter = nullptr;
    engine::SceneObject* dial = nullptr;
    engine::SceneObject* canvas = nullptr;

    SpeedoMeterTest() {
        engine::Screen::width = 1280;
        engine::Screen::height = 720;
        GameManager::ResetInstance();
        rig.app.addSystem<engine::UiSystem>();
        engine::registerUiComponents();
        game::registerBikeTypes();
        rig.spawn();
    }
    ~SpeedoMeterTest() override {
        engine::Screen::width = 1280;
        engine::Screen::height = 720;
        GameManager::ResetInstance();
    }
    // The shipped dial on a canvas; its start-up runs on the next frame.
    void placeDial() {
        canvas = &rig.app.scene().createObject("Canvas");
        canvas->addComponent<engine::Canvas>();
        std::vector<engine::ContentError> errors;
        engine::PrefabRef prefab = engine::loadPrefabRef("prefabs/ui/gameplay/Speedometer.json", errors);
        // ASSERT macros return from the function they stand in, so placeDial has to keep its void
        // return type.
        ASSERT_TRUE(errors.empty()) << errors[0].text();
        engine::SceneObject* copy = prefab.instantiate(&canvas->transform());
        ASSERT_NE(copy, nullptr);
        meter = copy->getComponent<SpeedoMeter>();
        dial = meter->meterImage.get();
        ASSERT_NE(dial, nullptr);
    }
    void frame() { rig.app.frame(engine::Time::fixedDeltaTime); }
    float needleRotation() const {
        const float z = meter->img->transform().eulerAngles().z;
        // A needle at 0 can read back as just under a full turn. Folding the last half degree
        // turns 359.995 into -0.005, which passes a comparison with 0; the largest angle expected
        // here is 215, so no real reading is folded.
        return z > 359.5f ? z - 360.0f : z;
    }
};

TEST_F(SpeedoMeterTest, NeedleFollowsTheSpeedAndIgnoresBadValues) {
    placeDial();
    rig.ride(0.5f);
    rig.bc->setEnabled(false);  // the test writes the speed
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float kmh;
        float angle;
    };
    // The angle falls evenly from 215 at standstill to 0 at 210 km/h: 105 gives 215 * (1 - 105 /
    // 210) = 107.5. Speeds outside that range stop at the nearer end, infinities included, and NaN
    // reads as standstill.
    const Case cases[] = {{105, 107.5f}, {0, 215}, {300, 0}, {210, 0}, {-20, 215}, {nan, 215}, {inf, 0}, {-inf, 215}};
    for (const Case& c : cases) {
        rig.bc->bikeSpeed = c.kmh;
        frame();
        EXPECT_NEAR(meter->needleAngle(), c.angle, 1e-3f) << c.kmh;
        EXPECT_NEAR(needleRotation(), c.angle, 1e-2f) << c.kmh;
    }
}

TEST_F(SpeedoMeterTest, HiddenWhileTheLevelIsOverAndBackWhenItIsNot) {
    placeDial();
    frame();
    EXPECT_TRUE(dial->activeSelf());
    GameManager::Instance().gameComplete = true;
    frame();
    EXPECT_FALSE(dial->activeSelf());
    EXPECT_TRUE(meter->isActiveAndEnabled()) << "the meter itself keeps watching";
    GameManager::Instance().gameComplete = false;  // resume
    frame();
    EXPECT_TRUE(dial->activeSelf());
}

TEST_F(SpeedoMeterTest, ABikeSpawnedAfterTheDialIsPickedUp) {
    // The meter finds its bike by name, so the rename has to come before the first frame, when the
    // meter starts up.
    rig.bike->name = "bike_not_yet_named";
    placeDial();
    frame();
    EXPECT_FALSE(meter->linkToBike);
    EXPECT_FLOAT_EQ(meter->needleAngle(), 215) << "the dial reads zero meanwhile";
    rig.bike->name = "rigid_bike";
    // Throttle gives the bike a speed of its own, so the last comparison is not merely zero
    // against zero.
    rig.hub->Vertical = 0.8f;
    rig.ride(2.0f);
    EXPECT_TRUE(meter->linkToBike);
    EXPECT_FLOAT_EQ(meter->speed, rig.bc->bikeSpeed);
}

TEST_F(SpeedoMeterTest, PicturesAreDrawnAtTheirSizeOnScreen) {
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{1280, 720}, Case{2400, 1080}}) {
        engine::Screen::width = c.width;
        engine::Screen::height = c.height;
        placeDial();
        frame();
        // Rounded to the nearest whole pixel: a scale factor of 1.5 would give 172 * 1.5 = 258.
        const int expected = static_cast<int>(std::lround(172 * canvas->getComponent<engine::Canvas>()->scaleFactor()));
        EXPECT_EQ(meter->dialPixels(), expected) << c.width;
        const auto& face = dial->getComponent<engine::Image>()->texture;
        const auto& needle = meter->img->texture;
        ASSERT_TRUE(face && needle);
        EXPECT_EQ(face->width, expected) << "one texel per screen pixel: " << c.width;
        EXPECT_EQ(needle->width, expected);
        // Nothing has drawn the dial yet: its pixels wait for the renderer's look-up.
        EXPECT_TRUE(face->rgba.empty());
        // Looking the texture up by id is what paints it, so the pixel checks must follow this
        // call. The image still owns the texture after the id is released, which keeps drawn
        // valid.
        engine::registerUiTexture(90, face.get());
        const engine::UiTexture* drawn = engine::uiTexture(90);
        engine::unregisterUiTexture(90);
        ASSERT_EQ(drawn, face.get());
        EXPECT_EQ(drawn->rgba.size(), size_t(expected) * size_t(expected) * 4u);
        EXPECT_GT(drawn->alpha(expected / 2, expected / 2), 0) << "the face is painted";
        // face and needle are references into components under this canvas, so nothing may read
        // them after this.
        rig.app.scene().destroy(*canvas);
        frame();
    }
}

// Reads one pixel of a picture at a screen angle and a fraction of its radius.
struct Pixel {
    uint8_t r, g, b, a;
};
// Angles run counter-clockwise from the right, and y is subtracted because rows count downwards.
// In a 256-pixel picture, 0 degrees at share 0.5 reads x 192, y 128. The picture must be square
// and already painted, and the point must fall inside it, as nothing here checks.
Pixel at(const engine::UiTexture& t, float degrees, float radiusShare) {
    const float half = t.width * 0.5f, a = degrees * engine::math::kDeg2Rad;
    const int x = static_cast<int>(half + std::cos(a) * radiusShare * half);
    const int y = static_cast<int>(half - std::sin(a) * radiusShare * half);
    const uint8_t* p = &t.rgba[(static_cast<size_t>(y) * t.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// The dial's size is worked out again only when what it follows changes: the window, then the
// player's UI scale, each repaint it at the new size on the next GUI pass.
TEST_F(SpeedoMeterTest, AWindowOrUiScaleChangeRepaintsTheLiveDialAtItsNewSize) {
    placeDial();
    frame();
    // Held by reference, so each later read sees the image's current texture even if a repaint
    // replaces the object.
    const auto& face = dial->getComponent<engine::Image>()->texture;
    ASSERT_TRUE(face);
    const engine::Canvas& c = *canvas->getComponent<engine::Canvas>();
    auto expected = [&] { return static_cast<int>(std::lround(172 * c.scaleFactor())); };
    EXPECT_EQ(face->width, expected());
    engine::Screen::width = 2400;
    engine::Screen::height = 1080;
    frame();
    EXPECT_EQ(face->width, expected()) << "the window grew";
    const int wide = face->width;
    engine::Canvas::uiScale = 1.5f;
    frame();
    EXPECT_EQ(face->width, expected()) << "the UI scale grew";
    // Matching expected() alone would also pass if the UI scale changed nothing; this shows that
    // it really enlarged the picture.
    EXPECT_GT(face->width, wide);
    // uiScale is static and the fixture's destructor does not restore it, so it must be put back
    // here for later tests.
    engine::Canvas::uiScale = 1.0f;
}

TEST(SpeedoDialArtTest, NeedleAndScaleAgreeWithTheNeedleRule) {
    speedoArt::DialLayout layout;  // 0 .. 210 km/h over 215 degrees
    EXPECT_FLOAT_EQ(speedoArt::scaleAngle(layout, 0), 197.5f);
    EXPECT_FLOAT_EQ(speedoArt::scaleAngle(layout, 105), 90.0f) << "half speed straight up";
    EXPECT_FLOAT_EQ(speedoArt::scaleAngle(layout, 210), -17.5f);
    // Turned by the needle rule's 215 degrees at a standstill, the needle must sit on the zero mark.
    EXPECT_FLOAT_EQ(speedoArt::scaleAngle(layout, 210) + 215.0f, speedoArt::scaleAngle(layout, 0));

    engine::UiTexture needle, face;
    speedoArt::drawNeedle(needle, 256, layout);
    speedoArt::drawDial(face, 256, layout);
    EXPECT_EQ(needle.rgba.size(), 256u * 256u * 4u);
    // The picture is painted unturned, pointing at the 210 mark, because top speed is rotation 0.
    // The opposite side is -17.5 + 180 = 162.5.
    const Pixel tip = at(needle, -17.5f, 0.6f), opposite = at(needle, 162.5f, 0.6f);
    EXPECT_EQ(tip.a, 255);
    EXPECT_GT(tip.r, 200);
    EXPECT_EQ(opposite.a, 0) << "a needle, not a bar";
    // A share above 1 stays inside the picture only towards a corner: 1.4 * cos 45° is about 0.99
    // of the half width.
    EXPECT_EQ(at(face, 45, 1.4f).a, 0) << "corners stay clear";
    // Five degrees is about 4.9 km/h on this scale, enough to step off the zero tick onto bare
    // face.
    const Pixel zeroTick = at(face, 197.5f, 0.84f), between = at(face, 197.5f - 5.0f, 0.84f);
    EXPECT_GT(zeroTick.r, 200) << "a white tick at zero";
    EXPECT_LT(between.r, 100) << "and the dark face beside it";
    const Pixel red = at(face, speedoArt::scaleAngle(layout, 195), 0.84f);
    EXPECT_GT(red.r, 180);
    EXPECT_LT(red.g, 80) << "the red band at the top end";
}

}  // namespace
}  // namespace game::test
