#pragma once
// A small gameplay scene built in code for the level-object tests: the gameplay controller with
// one level of a few objectives, the UI and sound objects it expects, and a bike body with a
// "PlayerCollider" child. The level's checkpoint triggers are handed over by the test.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Text.h"
#include "game/SceneNames.h"
#include "game/gameplay/ZLT_GameController.h"
#include "game/state/GameManager.h"
#include "game/state/SaveData.h"
#include "tests/support/TempDataDir.h"

namespace game::test {

using engine::Vec3;

struct LevelFixture {
    testsupport::TempDataDir data;
    engine::App app;
    ZLT_GameController* controller = nullptr;
    engine::SceneObject* levelRoot = nullptr;
    engine::SceneObject* spawn = nullptr;
    engine::SceneObject* pickCheckpoint = nullptr;  // the checkpoint notice
    engine::SceneObject* resetTrigger = nullptr;    // the fall notice
    engine::SceneObject* levelComplete = nullptr;
    engine::AudioSource* pressSound = nullptr;  // on "ButtonPress"
    engine::SceneObject* bike = nullptr;
    engine::RigidBody* body = nullptr;
    engine::BoxCollider* playerCollider = nullptr;
    std::shared_ptr<engine::AudioClip> chime = engine::AudioClip::silence("chime", 0.5f);

    LevelFixture() {
        engine::Time::fixedDeltaTime = 0.02f;
        app.addSystem<engine::PhysicsSystem>();
        app.addSystem<engine::TweenSystem>();
        app.addSystem<engine::AudioSystem>(engine::AudioSystem::Output::Silent);
    }

    engine::Scene& scene() { return app.scene(); }
    engine::SceneObject& make(const std::string& name, engine::SceneObject* parent = nullptr) {
        return scene().createObject(name, parent ? &parent->transform() : nullptr);
    }
    engine::Text& label(const std::string& name, bool active) {
        engine::SceneObject& o = make(name);
        o.setActive(active);
        return o.addComponent<engine::Text>();
    }

    // The scene objects that exist before the controller wakes: sounds, UI, the level's root.
    void buildScene() {
        make(game::names::kSfxController);
        make(game::names::kSoundSfx).addComponent<engine::AudioSource>();
        engine::SceneObject& press = make(game::names::kButtonPress);
        pressSound = &press.addComponent<engine::AudioSource>();
        pressSound->playOnAwake = false;
        levelRoot = &make("Level1");
        spawn = &make("Spawn", levelRoot);
        spawn->transform().setPosition(Vec3(0, 1, 0));
        pickCheckpoint = &label("pickCheckpoint", false).object();
        resetTrigger = &make("resetTrigger");
        resetTrigger->addComponent<engine::TweenAnimation>();
        resetTrigger->setActive(false);
        levelComplete = &make("LevelComplete");
    }

    // A trigger volume under the level's root.
    engine::SceneObject& gate(const std::string& name, const Vec3& pos) {
        engine::SceneObject& o = make(name, levelRoot);
        o.transform().setPosition(pos);
        auto& box = o.addComponent<engine::BoxCollider>();
        box.setSize(Vec3(6, 4, 1));
        box.setIsTrigger(true);
        return o;
    }

    // The controller, woken with one level whose objectives are the given finish points.
    void buildController(const std::vector<engine::SceneObject*>& finishPoints, bool timed = false) {
        scene().beginBuild();
        engine::SceneObject& o = make(game::names::kGameController);
        o.tag = game::tags::kGameController;
        controller = &o.addComponent<ZLT_GameController>();
        Level_Data level;
        level.LevelObject = levelRoot;
        level.playerSpawnPoint = spawn;
        level.isTimeBased = timed;
        level.Minutes = 5;
        for (size_t i = 0; i < finishPoints.size(); ++i)
            level.Objectives.push_back({finishPoints[i], "objective " + std::to_string(i + 1)});
        controller->Levels = {level};
        controller->PlayableLevels = 6;
        controller->audioClipcheckPoint = chime;
        controller->Game_Elements.pickCheckpoint = pickCheckpoint->getComponent<engine::Text>();
        controller->Game_Elements.resetTrigger = resetTrigger;
        controller->Game_Elements.LevelComplete = levelComplete;
        scene().endBuild();
        scene().makeLive(o);
    }

    // A bike body the controller treats as the spawned bike, standing still above the ground.
    void buildBike(const Vec3& pos = Vec3(0, 1, 0)) {
        bike = &make("rigid_bike");
        bike->transform().setPosition(pos);
        body = &bike->addComponent<engine::RigidBody>();
        body->setMass(180);
        body->setUseGravity(false);
        engine::SceneObject& col = make("Collider", bike);
        col.tag = game::tags::kPlayerCollider;
        playerCollider = &col.addComponent<engine::BoxCollider>();
        playerCollider->setSize(Vec3(0.4f, 0.6f, 1.4f));
        if (controller) controller->player = bike;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) app.frame(engine::Time::fixedDeltaTime);
    }
    void seconds(float s) { frames(static_cast<int>(s / engine::Time::fixedDeltaTime + 0.5f)); }
};

}  // namespace game::test
