// The chase camera against a target moved by hand.
#include "game/bike/camSwitcher.h"

#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/core/Time.h"
#include "game/SceneNames.h"

namespace {

using engine::Vec3;

struct CamSwitcherTest : ::testing::Test {
    engine::App app;
    game::controlHub* hub = nullptr;
    game::camSwitcher* cam = nullptr;
    engine::Camera* back = nullptr;
    engine::Camera* around = nullptr;
    engine::SceneObject* bike = nullptr;

    CamSwitcherTest() {
        hub = &app.scene().createObject(game::names::kGameScenario).addComponent<game::controlHub>();
        bike = &app.scene().createObject("rigid_bike");
        engine::SceneObject& rig = app.scene().createObject("CameraRig");
        back = &app.scene().createObject("BackCamera", &rig.transform()).addComponent<engine::Camera>();
        around = &app.scene().createObject("AroundCamera", &rig.transform()).addComponent<engine::Camera>();
        cam = &rig.addComponent<game::camSwitcher>();
        cam->backCamera = back;
        cam->aroundCamera = around;
        cam->cameraTarget = bike;
    }
    void frame(double dt = 1.0 / 60.0) { app.frame(dt); }
};

TEST_F(CamSwitcherTest, OnlyTheBackCameraIsShown) {
    frame();
    EXPECT_TRUE(back->enabled());
    EXPECT_FALSE(around->enabled());
    EXPECT_FALSE(around->object().activeSelf());
}

TEST_F(CamSwitcherTest, HoldsWhereItIsWhenItsTargetIsDestroyed) {
    bike->transform().setPosition({0, 0, 10});
    for (int i = 0; i < 30; ++i) frame();
    const Vec3 before = back->transform().position();
    app.scene().destroy(*bike);  // the bike swapped for its ragdoll
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_LT(glm::length(back->transform().position() - before), 1e-3f);  // no crash, and it stays put
}

TEST_F(CamSwitcherTest, FieldOfViewBand) {
    frame();
    // V = 0 from 70: narrows by 10° per second, then hovers at 60.
    back->fieldOfView = 70;
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_NEAR(back->fieldOfView, 65.0f, 1e-3f);
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_NEAR(back->fieldOfView, 60.0f, 10.0f / 60 + 1e-4f);
    // Full throttle at 60 stays at 60; above 60 it stays put at V = 1 and falls 20°/s at V = -1.
    back->fieldOfView = 60;
    hub->Vertical = 1;
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_NEAR(back->fieldOfView, 60.0f, 1e-3f);
    back->fieldOfView = 80;
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_NEAR(back->fieldOfView, 80.0f, 1e-3f);
    hub->Vertical = -1;
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_NEAR(back->fieldOfView, 70.0f, 1e-3f);
    // Out-of-band values set elsewhere are cut back the next frame.
    hub->Vertical = 0;
    back->fieldOfView = 90;
    frame();
    EXPECT_NEAR(back->fieldOfView, 85.0f - 10.0f / 60, 1e-4f);
    back->fieldOfView = 40;
    frame();
    EXPECT_NEAR(back->fieldOfView, 50.0f + 10.0f / 60, 1e-4f);
}

TEST_F(CamSwitcherTest, FollowsBehindLooksDownAndRollsATenth) {
    cam->dist = 3;
    cam->height = 1;
    bike->transform().setPositionAndRotation(Vec3(5, 2, 5), engine::math::fromEuler(0, 90, 350));
    frame(1.0 / 24.0);  // 24 fps or slower: the factor is 1, the camera snaps
    const engine::Transform& t = back->transform();
    EXPECT_TRUE(engine::math::approxEqual(t.position(), Vec3(2, 3, 5)))
        << t.position().x << " " << t.position().y << " " << t.position().z;
    const Vec3 e = t.eulerAngles();
    EXPECT_NEAR(e.x, 10.0f, 1e-3f);
    EXPECT_NEAR(e.y, 90.0f, 1e-3f);
    EXPECT_NEAR(cam->roll(), -1.0f, 1e-4f);
    bike->transform().setEulerAngles(Vec3(0, 90, 20));
    frame(1.0 / 24.0);
    EXPECT_NEAR(cam->roll(), 2.0f, 1e-4f);
    // At 30 fps the heading moves 0.8 of the way.
    bike->transform().setEulerAngles(Vec3(0, 100, 0));
    frame(1.0 / 30.0);
    EXPECT_NEAR(back->transform().eulerAngles().y, 98.0f, 1e-2f);
    EXPECT_NEAR(cam->roll(), 2.0f, 1e-4f);  // roll exactly 0 keeps the last value
}

TEST_F(CamSwitcherTest, FrozenHeadingWhileCameraAngleIsSet) {
    bike->transform().setEulerAngles(Vec3(0, 0, 0));
    frame(1.0 / 24.0);
    cam->cameraAngle = true;
    bike->transform().setPositionAndRotation(Vec3(0, 0, 10), engine::math::fromEuler(0, 90, 0));
    for (int i = 0; i < 10; ++i) frame(1.0 / 24.0);
    EXPECT_NEAR(back->transform().eulerAngles().y, 0.0f, 1e-3f);
    EXPECT_TRUE(engine::math::approxEqual(back->transform().position(), Vec3(0, 1, 7)));  // follows the position
    cam->cameraAngle = false;
    frame(1.0 / 60.0);
    EXPECT_NEAR(back->transform().eulerAngles().y, 36.0f, 1e-2f);  // smoothly resumes: 0.4 of the way
}

}  // namespace
