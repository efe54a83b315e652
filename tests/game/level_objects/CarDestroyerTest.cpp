// CarDestroyer reacts to the exact tag "Enemy" only.
#include "game/level_objects/CarDestroyer.h"

#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"

namespace {

// Checks what removes the zone object, in two ways. The first test calls onTriggerEnter directly
// with colliders of differently tagged objects, so it needs no physics system; the second lets
// physics deliver the contact from a moving body. Both look the objects up by name after frames
// have run.
TEST(CarDestroyerTest, OnlyTheExactEnemyTagDestroysIt) {
    struct Case {
        const char* tag;
        bool destroyed;
    };
    // The lower-case and trailing-space variants rule out case folding and trimming. Every case
    // gets its own App, so a zone left over from one cannot be found in the next.
    for (Case c : {Case{"Enemy", true}, Case{"enemy", false}, Case{"Enemy ", false}, Case{"PlayerCollider", false},
                   Case{"Untagged", false}}) {
        engine::App app;
        engine::SceneObject& zone = app.scene().createObject("Crate");
        app.scene().createObject("Part", &zone.transform());
        auto& destroyer = zone.addComponent<game::CarDestroyer>();
        engine::SceneObject& other = app.scene().createObject("Car");
        other.tag = c.tag;
        destroyer.onTriggerEnter(other.addComponent<engine::BoxCollider>());
        app.frame(1.0 / 60);
        EXPECT_EQ(app.scene().findAnyByName("Crate") == nullptr, c.destroyed) << c.tag;
        EXPECT_EQ(app.scene().findAnyByName("Part") == nullptr, c.destroyed) << c.tag;
    }
}

TEST(CarDestroyerTest, ACarDrivingIntoTheZoneRemovesIt) {
    engine::App app;
    app.addSystem<engine::PhysicsSystem>();
    engine::SceneObject& zone = app.scene().createObject("Crate");
    auto& trigger = zone.addComponent<engine::BoxCollider>();
    trigger.setSize(engine::Vec3(2));
    trigger.setIsTrigger(true);
    zone.addComponent<game::CarDestroyer>();
    engine::SceneObject& car = app.scene().createObject("Car");
    car.tag = "Enemy";
    car.transform().setPosition(engine::Vec3(0, 0, -5));
    car.addComponent<engine::BoxCollider>();
    auto& body = car.addComponent<engine::RigidBody>();
    body.setUseGravity(false);
    // At 10 m/s for 50 frames of 0.02 s the car goes from z = -5 to about z = 5, right through the
    // 2 m trigger.
    body.setVelocity(engine::Vec3(0, 0, 10));
    app.runFrames(50, 0.02);
    EXPECT_EQ(app.scene().findAnyByName("Crate"), nullptr);
    EXPECT_NE(app.scene().findAnyByName("Car"), nullptr);
}

}  // namespace
