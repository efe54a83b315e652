// The HUD arrow: its angle rule, and turning towards a world target through the main camera.
#include "game/level_objects/Point.h"

#include <gtest/gtest.h>

#include <utility>

#include "engine/core/App.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"

namespace {

using engine::Vec3;

TEST(PointAngleTest, StraightUpIsZeroAndItTurnsTowardsTheTarget) {
    struct Case {
        Vec3 offset;
        float degrees;
        const char* where;
    };
    for (Case c : {Case{{0, 100, 0}, 0, "above"}, Case{{100, 0, 0}, -90, "right"}, Case{{-100, 0, 0}, 90, "left"},
                   Case{{0, -100, 0}, -180, "below (sign +1 at x = 0)"}, Case{{100, 100, 0}, -45, "up right"},
                   Case{{-100, -100, 0}, 135, "down left"}}) {
        const Vec3 arrow(640, 360, 0);
        EXPECT_NEAR(game::Point::ArrowAngle(arrow + c.offset, arrow), c.degrees, 1e-3f) << c.where;
    }
}

TEST(PointAngleTest, DepthCountsInTheDirection) {
    // Level to the right stays -90 whatever the depth; straight above tilts by the depth.
    EXPECT_NEAR(game::Point::ArrowAngle(Vec3(740, 360, 10), Vec3(640, 360, 0)), -90, 1e-3f);
    EXPECT_NEAR(game::Point::ArrowAngle(Vec3(640, 460, 100), Vec3(640, 360, 0)), -45, 1e-3f);
}

struct PointTest : ::testing::Test {
    engine::App app;
    engine::SceneObject* target = nullptr;
    engine::SceneObject* arrow = nullptr;
    game::Point* point = nullptr;

    PointTest() {
        engine::Screen::width = 1280;
        engine::Screen::height = 720;
        engine::SceneObject& cam = app.scene().createObject("Main Camera");
        cam.tag = "MainCamera";
        cam.addComponent<engine::Camera>();
        // A second camera elsewhere must not be the one used.
        engine::SceneObject& other = app.scene().createObject("Other Camera");
        other.transform().setRotation(engine::math::fromEuler(Vec3(0, 180, 0)));
        other.addComponent<engine::Camera>();
        target = &app.scene().createObject("Finish");
        engine::SceneObject& canvas = app.scene().createObject("Canvas");
        canvas.addComponent<engine::Canvas>();
        arrow = &app.scene().createObject("Arrow", &canvas.transform());
        engine::rectTransformOf(*arrow);  // centred: its pivot sits at the screen's centre
        arrow->transform().setLocalEulerAngles(Vec3(0, 0, 33));
        point = &arrow->addComponent<game::Point>();
        point->Target = target;
    }
    // The arrow's z angle in (-180, 180].
    float arrowAngle() const {
        const float z = arrow->transform().localEulerAngles().z;
        return z > 180.0f ? z - 360.0f : z;
    }
};

TEST_F(PointTest, PointsAtTheTargetEveryFrame) {
    // Level with the arrow on screen the depth drops out: exactly a quarter turn.
    for (auto [world, degrees] : {std::pair{Vec3(4, 0, 10), -90.0f}, std::pair{Vec3(-4, 0, 10), 90.0f}}) {
        target->transform().setPosition(world);
        app.frame(1.0 / 60);
        EXPECT_NEAR(arrowAngle(), degrees, 0.01f) << world.x;
        EXPECT_NEAR(arrow->transform().localEulerAngles().x, 0, 1e-3f);
    }
    // Below on screen: nearly upside down, short of 180 by the depth term.
    target->transform().setPosition(Vec3(0, -3, 1));
    app.frame(1.0 / 60);
    EXPECT_GT(std::abs(arrowAngle()), 170.0f);
    // Above on screen, a little in front: close to upright, tilted by the depth term only.
    target->transform().setPosition(Vec3(0, 3, 0.5f));
    app.frame(1.0 / 60);
    EXPECT_LT(std::abs(arrowAngle()), 2.0f);
}

TEST_F(PointTest, ProjectionMatchesTheScreen) {
    const auto& cam = *app.scene().findWithTag("MainCamera")->getComponent<engine::Camera>();
    const Vec3 centre = game::Point::WorldToScreenPoint(cam, Vec3(0, 0, 10));
    EXPECT_NEAR(centre.x, 640, 1e-2f);
    EXPECT_NEAR(centre.y, 360, 1e-2f);
    EXPECT_NEAR(centre.z, 10, 1e-4f);
    const Vec3 right = game::Point::WorldToScreenPoint(cam, Vec3(2, 1, 10));
    EXPECT_GT(right.x, 640);
    EXPECT_GT(right.y, 360);  // origin bottom-left
}

}  // namespace
