/*
 * Builds a small scene in which a test can dictate what the rider sees and check how he answers.
 * The constructor registers the component types, makes the bike with its target points, loads the
 * rider and connects him to them. A test then sets the controls through hub and the bike's
 * read-outs through ride, and calls frames to let the rider react. Nothing may use anim or
 * animator unless ok returns true.
 */
#pragma once
// The shipped rider template (content/prefabs/rider/Rider.json) on a stand-in bike: a "rigid_bike"
// whose body is in no physics world (so its velocity is whatever a test sets) and whose
// BikeController is switched off (so its read-outs are whatever a test sets). Frames are 0.02 s.
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/App.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/RenderComponents.h"
#include "game/bike/BikeController.h"
#include "game/bike/BikeTypes.h"
#include "game/bike/controlHub.h"
#include "game/rider/BikerAnim.h"
#include "game/rider/RiderTypes.h"

namespace game::test {

struct RiderFixture {
    // Holds the scene and its objects; the pointers below only refer to them and are valid as long
    // as the fixture lives.
    engine::App app;
    controlHub* hub = nullptr;
    engine::SceneObject* bike = nullptr;
    engine::RigidBody* body = nullptr;
    BikeController* bc = nullptr;
    engine::SceneObject* rider = nullptr;
    BikerAnim* anim = nullptr;
    engine::Animator* animator = nullptr;
    std::string loadErrors;

    explicit RiderFixture(const char* bikeName = "rigid_bike") {
        // A global setting, kept equal to the step that frames passes on, so per-second rates turn
        // into fixed steps per frame.
        engine::Time::fixedDeltaTime = 0.02f;
        engine::registerPhysicsComponents();
        engine::registerRenderComponents();
        engine::registerAnimComponents();
        registerBikeTypes();
        registerRiderTypes();
        engine::Scene& s = app.scene();
        hub = &s.createObject("gameScenario").addComponent<controlHub>();
        bike = &s.createObject(bikeName);
        body = &bike->addComponent<engine::RigidBody>();
        bc = &bike->addComponent<BikeController>();
        bc->setEnabled(false);
        // Makes a child of the bike, so p is in the bike's space and the point moves with it.
        auto node = [&](const char* name, const engine::Vec3& p) {
            engine::SceneObject& o = s.createObject(name, &bike->transform());
            o.transform().setLocalPosition(p);
            return &o;
        };
        engine::SceneObject* joint = node("fakeCharPhysJoint", engine::Vec3(0, 0.44f, -0.05f));
        engine::SceneObject* cam = node("camPoint", engine::Vec3(0, 1.2f, 12));
        engine::SceneObject* left = node("IK_leftHand", engine::Vec3(-0.3365f, 0.645f, 0.828f));
        engine::SceneObject* right = node("IK_rightHand", engine::Vec3(0.3365f, 0.645f, 0.828f));
        std::vector<engine::ContentError> errors;
        const engine::PrefabRef prefab = engine::loadPrefabRef("prefabs/rider/Rider.json", errors);
        for (const auto& e : errors) loadErrors += e.text() + "\n";
        // Leaves rider, anim and animator null; ok then reports false and loadErrors says why.
        if (!prefab) return;
        rider = prefab.instantiate(&bike->transform());
        rider->transform().setLocalPosition(engine::Vec3(0, 0.44f, -0.05f));
        anim = rider->getComponent<BikerAnim>();
        animator = rider->getComponent<engine::Animator>();
        // These objects belong to the bike made here, so they are connected after instantiation
        // and before the first frame.
        anim->bikeRideOn = bike;
        anim->fakeCharPhysJoint = joint;
        anim->camPoint = cam;
        anim->IK_leftHandTarget = left;
        anim->IK_rightHandTarget = right;
    }
    bool ok() const { return anim && animator; }

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) app.frame(0.02);
    }
    // The bike's state as its controller would report it.
    void ride(float kmh, bool reversing = false, float rpm = 2000, float bikeSpeed = -1) {
        // From km/h to m/s along the world's z axis: 36 gives 10.
        body->setVelocity(engine::Vec3(0, 0, kmh / 3.6f));
        bc->isReverseOn = reversing;
        bc->EngineRPM = rpm;
        bc->bikeSpeed = bikeSpeed >= 0 ? bikeSpeed : kmh;
    }
    int ragdollCopies() {
        int n = 0;
        app.scene().visitAll([&](engine::SceneObject& o) {
            // A destroyed copy may still be met during the visit, so it is left out.
            if (o.name == rider::kRagdollCopyName && !o.destroyed()) ++n;
            return true;
        });
        return n;
    }
    // Reads the hips' own flag, whatever the state of their parents.
    bool hipsActive() { return rider->transform().find(rider::kHips)->object().activeSelf(); }
};

}  // namespace game::test
