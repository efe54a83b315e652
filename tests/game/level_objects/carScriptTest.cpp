// The scripted car waits for Space and then never stops driving: the script alone, and the shipped template.
#include "game/level_objects/carScript.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/App.h"
#include "engine/core/Assets.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefab.h"
#include "engine/core/Reflect.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/RenderComponents.h"
#include "game/Game.h"

namespace {

// Checks that the car applies no torque until Space is pressed and then drives on without it. The
// first test wires two bare wheel colliders to the script and reads their motorTorque, so it sees
// exactly what the script writes. The second loads the car template from the content directory and
// judges by motion on a floor. Both add the input system before the physics system and press keys
// through the static Input, so a frame has to run before the script can react.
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

    // Return stays held for all ten frames, which shows that the script wants Space and not just
    // any key.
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
}

}  // namespace

// The shipped car template on flat ground: still before Space, driving on after it.

namespace {

TEST(CarScriptTest, TheCarTemplateStandsUntilSpaceAndKeepsGoing) {
    engine::registerPhysicsComponents();
    engine::registerRenderComponents();
    game::registerGameTypes();
    // The cache is emptied before the directory changes, so the template is read from this
    // directory and not from what an earlier test loaded.
    engine::clearContentCache();
    engine::setContentDir(std::filesystem::path(MOTOSTUNT_SOURCE_DIR) / "content");
    engine::App app;
    app.addSystem<engine::InputSystem>();
    app.addSystem<engine::PhysicsSystem>();
    engine::Physics::setGravity(engine::Vec3(0, -9.81f, 0));
    engine::SceneObject& floor = app.scene().createObject("Floor");
    // The box is 1 high and centred at -0.5, which puts its top at y = 0; the car is placed 0.3
    // above that.
    floor.transform().setPosition(engine::Vec3(0, -0.5f, 0));
    floor.addComponent<engine::BoxCollider>().setSize(engine::Vec3(500, 1, 500));
    engine::PrefabRef car = engine::PrefabRef::load("prefabs/level_objects/car.json");
    ASSERT_TRUE(car.valid());
    engine::SceneObject* root = car.instantiate(engine::Vec3(0, 0.3f, 0), engine::Quat(1, 0, 0, 0));
    ASSERT_NE(root, nullptr);
    auto* body = root->getComponent<engine::RigidBody>();

    app.runFrames(100, 0.02);  // settles on its springs
    const float parkedZ = root->transform().position().z;
    // Another second of standing still: a drift above 2 cm would mean the parked car creeps or has
    // not settled.
    app.runFrames(50, 0.02);
    EXPECT_NEAR(root->transform().position().z, parkedZ, 0.02f);

    engine::Input::pressKey("Space");
    app.frame(0.02);
    // Space was down for a single frame, so the motion that follows comes from the script
    // remembering the press.
    engine::Input::releaseKey("Space");
    app.runFrames(100, 0.02);
    const float speed1 = glm::dot(body->velocity(), engine::Vec3(0, 0, 1));
    EXPECT_GT(root->transform().position().z, parkedZ + 1.0f);
    // The speed along +z must still grow during the second stretch of 2 s; a car merely coasting
    // after one push would not gain any.
    app.runFrames(100, 0.02);
    EXPECT_GT(glm::dot(body->velocity(), engine::Vec3(0, 0, 1)), speed1);  // still pulling
}

}  // namespace
