#pragma once
// A physics scene with a "gameScenario" hub and a bike: either built in code with round values
// that the rule tests rely on (spawn), or the shipped template from content/prefabs/bikes
// (spawnTemplate), which the ride tests and bench/BikeBench.cpp use.
#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioComponents.h"
#include "engine/core/App.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderComponents.h"
#include "game/SceneNames.h"
#include "game/bike/BikeController.h"
#include "game/bike/BikeTypes.h"
#include "game/bike/controlHub.h"
#include "game/level_objects/LevelObjectTypes.h"
#include "game/rider/RiderTypes.h"

namespace game::test {

using engine::Vec3;

struct BikeRig {
    engine::App app;
    controlHub* hub = nullptr;
    engine::SceneObject* bike = nullptr;
    BikeController* bc = nullptr;
    engine::RigidBody* body = nullptr;
    engine::WheelCollider* front = nullptr;
    engine::WheelCollider* rear = nullptr;

    explicit BikeRig(bool floor = true) {
        engine::Time::fixedDeltaTime = 0.02f;
        app.addSystem<engine::PhysicsSystem>();
        engine::Physics::resetCollisionMatrix();
        engine::Physics::setGravity(Vec3(0, -9.81f, 0));
        hub = &app.scene().createObject(game::names::kGameScenario).addComponent<controlHub>();
        if (floor) box("Floor", Vec3(0, -0.5f, 0), Vec3(1000, 1, 1000));
    }

    engine::SceneObject& box(const char* name, const Vec3& pos, const Vec3& size,
                             const engine::Quat& rot = engine::Quat(1, 0, 0, 0)) {
        engine::SceneObject& o = app.scene().createObject(name);
        o.transform().setPositionAndRotation(pos, rot);
        o.addComponent<engine::BoxCollider>().setSize(size);
        return o;
    }
    // A slab rising towards +z by `degrees`, its top surface starting at `foot`.
    engine::SceneObject& ramp(const Vec3& foot, float degrees, float length, float width = 6.0f) {
        const engine::Quat r = engine::math::angleAxis(-degrees, Vec3(1, 0, 0));
        return box("Ramp", foot + r * Vec3(0, -0.25f, length * 0.5f), Vec3(width, 0.5f, length), r);
    }

    engine::SceneObject& node(const char* name, engine::SceneObject& parent, const Vec3& local) {
        engine::SceneObject& o = app.scene().createObject(name, &parent.transform());
        o.transform().setLocalPosition(local);
        return o;
    }

    // Builds the bike standing at `pos` (ground height) facing +z. Start-up runs on the next frame.
    void spawn(const Vec3& pos = Vec3(0)) {
        const float radius = 0.32f, travel = 0.2f;
        engine::Scene& s = app.scene();
        // Built like a template copy: every field first, then the whole bike goes live at once.
        s.beginBuild();
        bike = &s.createObject("rigid_bike");
        bike->transform().setPosition(pos + Vec3(0, radius + travel * 0.5f + 0.05f, 0));
        body = &bike->addComponent<engine::RigidBody>();
        body->setMass(180.0f);

        engine::SceneObject& collider = node("Collider", *bike, Vec3(0, 0.45f, 0));
        collider.tag = game::tags::kPlayerCollider;
        collider.addComponent<engine::BoxCollider>().setSize(Vec3(0.35f, 0.5f, 1.3f));

        auto wheel = [&](const char* name, const char* visual, float z, float spring) {
            engine::SceneObject& n = node(name, *bike, Vec3(0, 0.05f, z));
            engine::WheelCollider& w = n.addComponent<engine::WheelCollider>();
            w.radius = radius;
            w.suspensionDistance = travel;
            w.mass = 12.0f;
            w.suspensionSpring = {spring, 2500.0f, 0.5f};
            w.forwardFriction = {0.4f, 1.0f, 0.8f, 0.6f, 1.0f};
            w.sidewaysFriction = {0.25f, 1.0f, 0.6f, 0.7f, 1.0f};
            engine::SceneObject& v = node(visual, n, Vec3(0, 0.0f, 0));
            v.addComponent<engine::MeshRenderer>();
            return &w;
        };
        front = wheel(game::names::kFrontWheelCollider, "FrontWheel", 0.7f, 20000.0f);
        rear = wheel("coll_rear_wheel", "RearWheel", -0.7f, 25000.0f);

        bc = &bike->addComponent<BikeController>();
        bc->coll_frontWheel = front;
        bc->coll_rearWheel = rear;
        bc->meshFrontWheel = &front->transform().getChild(0)->object();
        bc->meshRearWheel = &rear->transform().getChild(0)->object();
        engine::SceneObject& com = node("CoM", *bike, Vec3(0, 0.1f, 0));
        bc->CoM = &com;
        bc->normalCoM = 0.1f;
        bc->rearPendulumn = &node("RearPendulumn", *bike, Vec3(0, 0.05f, -0.2f));
        engine::SceneObject& steering = node("SteeringWheel", *bike, Vec3(0, 0.8f, 0.55f));
        bc->steeringWheel = &steering;
        bc->suspensionFront_down = &node("ForkLower", *bike, Vec3(0, 0.0f, 0.68f));
        bc->ditanceWing = Vec3(0, 0.0f, 0);
        bc->EngineTorque = 22.0f;
        bc->frontBrakePower = 50.0f;
        bc->airRes = 1.4f;
        bc->MaxEngineRPM = 8000.0f;
        bc->EngineRedline = 9000.0f;
        bc->MinEngineRPM = 3500.0f;
        bc->GearRatio = {22.0f, 15.0f, 11.0f, 8.5f, 7.0f};
        bc->CurrentGear = 0;
        bc->distanceCamera = 3.5f;
        bc->heightCamera = 1.2f;
        s.endBuild();
        s.makeLive(*bike);
    }

    // The shipped template, standing at `pos` (ground height) facing along `heading` degrees;
    // named as the gameplay set-up names it. False when the template does not load.
    bool spawnTemplate(const Vec3& pos = Vec3(0), float heading = 0,
                       const char* file = "prefabs/bikes/SportBike.json") {
        engine::registerPhysicsComponents();
        engine::registerRenderComponents();
        engine::registerAudioComponents();
        game::registerBikeTypes();
        game::registerLevelObjectTypes();  // the template's watchdog
        engine::registerAnimComponents();
        game::registerRiderTypes();
        std::vector<engine::ContentError> errors;
        const engine::PrefabRef prefab = engine::loadPrefabRef(file, errors);
        for (const auto& e : errors) loadErrors += e.text() + "\n";
        if (!prefab) return false;
        bike = prefab.instantiate(pos, engine::math::fromEuler(0, heading, 0));
        if (!bike) return false;
        bike->name = "rigid_bike";
        bc = bike->getComponent<BikeController>();
        body = bike->getComponent<engine::RigidBody>();
        front = bc->coll_frontWheel.get();
        rear = bc->coll_rearWheel.get();
        if (!(bc && body && front && rear)) return false;
        // Stand it on its wheels: the root goes where the rear wheel rests on the ground.
        const Vec3 top = rear->transform().localPosition() + rear->center;
        rideHeight = -(top.y - rear->suspensionDistance * rear->suspensionSpring.targetPosition - rear->radius);
        bike->transform().setPosition(pos + Vec3(0, rideHeight, 0));
        return true;
    }
    std::string loadErrors;  // what kept the template from loading
    float rideHeight = 0;    // (m) the template root's height above the ground at rest

    // Whole frames of one fixed step each (at time scale 1).
    void ride(float seconds) {
        const int steps = static_cast<int>(std::lround(seconds / engine::Time::fixedDeltaTime));
        for (int i = 0; i < steps; ++i) app.frame(engine::Time::fixedDeltaTime);
    }
    template <class Fn> void ride(float seconds, Fn&& eachStep) {
        const int steps = static_cast<int>(std::lround(seconds / engine::Time::fixedDeltaTime));
        for (int i = 0; i < steps; ++i) {
            app.frame(engine::Time::fixedDeltaTime);
            eachStep();
        }
    }
    float roll() const {
        const float z = bike->transform().eulerAngles().z;
        return z > 180.0f ? z - 360.0f : z;
    }
    float pitch() const {
        const float x = bike->transform().eulerAngles().x;
        return x > 180.0f ? x - 360.0f : x;
    }
};

}  // namespace game::test
