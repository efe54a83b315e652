// The scripted car waits for Space and then never stops driving.
#include "game/level_objects/carScript.h"

#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSystem.h"

namespace {

TEST(CarScriptTest, ParkedUntilSpaceThenDrivingForGood) {
    engine::App app;
    app.addSystem<engine::InputSystem>();
    app.addSystem<engine::PhysicsSystem>();
    engine::SceneObject& car = app.scene().createObject("Car");
    auto& rr = app.scene().createObject("RR", &car.transform()).addComponent<engine::WheelCollider>();
    auto& rl = app.scene().createObject("RL", &car.transform()).addComponent<engine::WheelCollider>();
    auto& script = car.addComponent<game::carScript>();
    script.wheelRR = &rr;
    script.wheelRL = &rl;
    script.enginePower = 1500;

    engine::Input::pressKey("Return");
    app.runFrames(10, 1.0 / 60);
    EXPECT_FALSE(script.driving());
    EXPECT_EQ(rr.motorTorque, 0);
    EXPECT_EQ(rl.motorTorque, 0);

    engine::Input::pressKey("Space");
    app.frame(1.0 / 60);
    EXPECT_TRUE(script.driving());
    EXPECT_EQ(rr.motorTorque, 1500);
    EXPECT_EQ(rl.motorTorque, 1500);

    engine::Input::releaseKey("Space");
    rr.motorTorque = rl.motorTorque = 0;  // anything else zeroing it is overruled next frame
    app.runFrames(30, 1.0 / 60);
    EXPECT_TRUE(script.driving());
    EXPECT_EQ(rr.motorTorque, 1500);
    EXPECT_EQ(rl.motorTorque, 1500);
    engine::Input::reset();
}

}  // namespace
