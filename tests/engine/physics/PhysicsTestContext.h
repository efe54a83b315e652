#pragma once
// A small physics scene builder shared by the physics tests and bench/PhysicsBench.cpp:
// an App with the physics system, floors, boxes, ramps, terrain and a two-wheeled body, and
// simulate(seconds) that runs whole frames of one fixed step each.
#include <cmath>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/HeightfieldCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"

namespace engine::test {

struct TwoWheelerSettings {
    float mass = 200.0f;              // (kg)
    float wheelBase = 1.4f;           // (m)
    float radius = 0.33f;             // (m)
    float suspensionDistance = 0.2f;  // (m)
    float spring = 20000.0f;          // (N/m)
    float damper = 3000.0f;           // (N·s/m)
    float targetPosition = 0.5f;
    Vec3 centerOfMass{0.0f, 0.3f, 0.0f};  // (m) local
    bool lockRoll = true;                 // zero moment about z, as the bike does
};

struct TwoWheeler {
    SceneObject* root = nullptr;
    RigidBody* body = nullptr;
    WheelCollider* front = nullptr;
    WheelCollider* rear = nullptr;
    // Height of the root above flat ground when both wheels rest at their target.
    float restHeight = 0;
    float speed() const { return glm::length(body->velocity()); }
    float forwardSpeed() const { return glm::dot(body->velocity(), root->transform().forward()); }
    void setMotor(float nm) { rear->motorTorque = nm; }
    void setBrake(float nm) {
        front->brakeTorque = nm;
        rear->brakeTorque = nm;
    }
};

class PhysicsTestContext {
public:
    explicit PhysicsTestContext(float step = 0.02f) {
        Time::fixedDeltaTime = step;
        app.addSystem<PhysicsSystem>();
        Physics::resetCollisionMatrix();
        Physics::setGravity(Vec3(0, -9.81f, 0));
    }

    Scene& scene() { return app.scene(); }
    PhysicsWorld& world() { return *PhysicsWorld::of(app.scene()); }
    float step() const { return Time::fixedDeltaTime; }

    SceneObject& createBox(const Vec3& pos, const Vec3& size, const Quat& rot = Quat(1, 0, 0, 0), float mass = 0,
                           const char* name = "Box") {
        SceneObject& o = scene().createObject(name);
        o.transform().setPositionAndRotation(pos, rot);
        o.addComponent<BoxCollider>().setSize(size);
        if (mass > 0) o.addComponent<RigidBody>().setMass(mass);
        return o;
    }
    // A flat floor whose top face is at y = height.
    SceneObject& createFloor(float size = 400.0f, float height = 0.0f) {
        return createBox(Vec3(0, height - 0.5f, 0), Vec3(size, 1, size), Quat(1, 0, 0, 0), 0, "Floor");
    }
    // A slab tilted by `degrees` about x (nose up towards +z) whose top surface passes through `foot`.
    SceneObject& createRamp(const Vec3& foot, float degrees, float length = 10.0f, float width = 4.0f) {
        const Quat r = math::angleAxis(-degrees, Vec3(1, 0, 0));
        const Vec3 centre = foot + r * Vec3(0, -0.25f, length * 0.5f);
        return createBox(centre, Vec3(width, 0.5f, length), r, 0, "Ramp");
    }
    SceneObject& createSphere(const Vec3& pos, float radius, float mass) {
        SceneObject& o = scene().createObject("Sphere");
        o.transform().setPosition(pos);
        o.addComponent<SphereCollider>().setRadius(radius);
        if (mass > 0) o.addComponent<RigidBody>().setMass(mass);
        return o;
    }
    // A gently rolling terrain of n × n samples starting at `origin`.
    SceneObject& createTerrain(const Vec3& origin, int n, float cell) {
        SceneObject& o = scene().createObject("Terrain");
        o.transform().setPosition(origin);
        std::vector<float> h(static_cast<size_t>(n) * n);
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
                h[static_cast<size_t>(z) * n + x] = 0.3f * std::sin(x * 0.21f) * std::cos(z * 0.17f);
        o.addComponent<HeightfieldCollider>().setHeights(n, n, cell, std::move(h));
        return o;
    }

    // A body on a front and a rear wheel collider, facing +z, standing at `pos` (ground height).
    TwoWheeler createTwoWheeler(const Vec3& pos, const TwoWheelerSettings& s = {}) {
        TwoWheeler tw;
        tw.restHeight = s.radius + s.suspensionDistance * s.targetPosition;
        SceneObject& root = scene().createObject("TwoWheeler");
        root.transform().setPosition(pos + Vec3(0, tw.restHeight, 0));
        // The frame sits well above the wheels so that only the wheels touch flat ground.
        SceneObject& frame = scene().createObject("Frame", &root.transform());
        frame.transform().setLocalPosition(Vec3(0, 0.5f, 0));
        frame.addComponent<BoxCollider>().setSize(Vec3(0.3f, 0.4f, 1.2f));
        tw.body = &root.addComponent<RigidBody>();
        tw.body->setMass(s.mass);
        tw.body->setAngularDrag(0.05f);
        auto wheel = [&](const char* name, float z) {
            SceneObject& node = scene().createObject(name, &root.transform());
            node.transform().setLocalPosition(Vec3(0, 0, z));
            WheelCollider& w = node.addComponent<WheelCollider>();
            w.radius = s.radius;
            w.suspensionDistance = s.suspensionDistance;
            w.suspensionSpring = {s.spring, s.damper, s.targetPosition};
            w.mass = 15.0f;
            return &w;
        };
        tw.front = wheel("coll_front_wheel", s.wheelBase * 0.5f);
        tw.rear = wheel("coll_rear_wheel", -s.wheelBase * 0.5f);
        tw.body->setCenterOfMass(s.centerOfMass);
        if (s.lockRoll) {
            const Vec3 computed = tw.body->inertiaTensor();
            tw.body->setInertiaTensor(Vec3(computed.x, computed.y, 0.0f));
        }
        tw.root = &root;
        return tw;
    }

    // Runs whole frames of exactly one fixed step each (behaviours' fixedUpdate included).
    void simulate(float seconds) {
        const int steps = static_cast<int>(std::lround(seconds / Time::fixedDeltaTime));
        for (int i = 0; i < steps; ++i) app.frame(Time::fixedDeltaTime);
    }
    template <class Fn> void simulate(float seconds, Fn&& eachStep) {
        const int steps = static_cast<int>(std::lround(seconds / Time::fixedDeltaTime));
        for (int i = 0; i < steps; ++i) {
            app.frame(Time::fixedDeltaTime);
            eachStep();
        }
    }

    App app;
};

}  // namespace engine::test
