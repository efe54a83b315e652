/*
 * Turns short level descriptions into a complete gameplay scene, with no content files involved,
 * and gives tests the handles to watch it. A test edits the level list, calls build() once and
 * then advances time by frames or seconds. The build assembles all objects first and brings them
 * to life afterwards, the controller last. The pointers to level roots, spawn points and the rest
 * are filled during the build and are null or empty before it. Save data and game manager are
 * global, so set-up replaces the one and marks the other as loaded.
 */
#pragma once
// A gameplay scene built in C++: the controller on "ZLT_GameController" tagged "GameController",
// "SFXController", "Sound-SFX", "gameScenario" with the input components, the panels and texts
// of Game_Dialogues, and a fake bike template (rigid body, two motor sources, a switched-off
// bike controller). Tests describe the levels, then call build(); the controller's creation
// steps run inside build(), its first-frame steps on the first frame.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../../support/TempDataDir.h"
#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/PrefabData.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "game/SceneNames.h"
#include "game/bike/BikeController.h"
#include "game/bike/controlHub.h"
#include "game/bike/keyboardControls.h"
#include "game/gameplay/ZLT_GameController.h"
#include "game/state/GameManager.h"
#include "game/state/SaveData.h"
#include "game/state/ZLT_SaveLoad.h"

namespace gameplaytest {

using namespace engine;
using game::GameManager;
using game::SaveData;
using game::ZLT_GameController;

// One level as a test describes it. build() copies the time and the reward into the level record
// even when timed or giveReward is false, so a test can set values that the flags should make the
// game ignore.
struct LevelPlan {
    std::vector<std::string> instructions;  // one objective each, with a finish point
    bool timed = false;
    int minutes = 0, seconds = 0;
    bool giveReward = true;
    int coinsReward = 50;
    bool cutScene = false;
};

class GameplayFixture : public ::testing::Test {
public:
    // Declared before app, so it is destroyed after it: the temporary directory is still there
    // while the app shuts down.
    testsupport::TempDataDir data;
    App app;
    ZLT_GameController* gc = nullptr;
    // Read once, by build(); later changes do not reach the scene. Left alone, it gives one
    // untimed level with a single objective.
    std::vector<LevelPlan> levels{LevelPlan{{"Reach the flag"}}};
    // Indexed alike, level 1 at 0. They do not own the objects, which belong to the scene, so they
    // are good only as long as that scene is.
    std::vector<SceneObject*> levelRoots, spawnPoints, cutScenes;
    // First index the level, second the objective, both from 0: finishPoints[1][0] is the first
    // gate of level 2.
    std::vector<std::vector<SceneObject*>> finishPoints;
    SceneObject *gameScenario = nullptr, *playerControls = nullptr, *steeringButton = nullptr;
    SceneObject *countDown = nullptr, *music = nullptr;
    game::Game_Dialogues* ui = nullptr;
    game::camSwitcher* camera = nullptr;

    static constexpr double kFrame = 1.0 / 50;  // (s) one physics step per frame

    void SetUp() override {
        // The instance is static and outlives a fixture, so a new one keeps coins and levels of an
        // earlier test out of this one.
        SaveData::Instance = std::make_unique<SaveData>();
        GameManager::Instance().Initialized = true;  // the save above stands for this run's load
        registerComponent<RigidBody>();              // the physics module registers its own types later
        registerAudioComponents();
        registerUiComponents();
        // The bike template names its components by type in JSON, so the types must be registered
        // before a bike can be made from it.
        registerComponent<game::BikeController>();
        app.addSystem<PhysicsSystem>();
    }

    static PrefabRef bikeTemplate(const std::string& name) {
        // The two motor sources differ in that the first loops and the second does not, and
        // neither plays by itself. The collider tag sits on the child "Body", not on the root, so
        // code that looks for the tag has to get from there to the bike.
        nlohmann::json root = {
            {"name", name},
            {"components", nlohmann::json::array({
                               {{"type", "RigidBody"}},
                               {{"type", "BikeController"},
                                {"enabled", false},
                                {"fields", {{"distanceCamera", 4.0}, {"heightCamera", 1.5}}}},
                               {{"type", "AudioSource"}, {"fields", {{"playOnAwake", false}, {"loop", true}}}},
                               {{"type", "AudioSource"}, {"fields", {{"playOnAwake", false}}}},
                           })},
            {"children", nlohmann::json::array({{{"name", "Body"}, {"tag", "PlayerCollider"}}})}};
        // The data is handed over in memory; the path only serves as the template's name, and the
        // fixture writes no such file.
        auto data = std::make_shared<PrefabData>(PrefabData{"bikes/" + name + ".json", root, name});
        return PrefabAccess::make(data->path, data);
    }

    // Hangs the panel under the canvas, so it can be used only once build() has created that.
    Ref<SceneObject> panel(const char* name, bool active = true) {
        SceneObject& o = app.scene().createObject(name, &canvas_->transform());
        o.setActive(active);
        return &o;
    }
    Ref<Text> label(const char* name, const char* text = "") {
        SceneObject& o = app.scene().createObject(name, &canvas_->transform());
        Text& t = o.addComponent<Text>();
        t.text = text;
        return &t;
    }

    // Builds the scene and runs the controller's creation (awake, onEnable).
    void build() {
        Scene& s = app.scene();
        // Until endBuild() the objects are only put together, so they can be linked in any order
        // before makeLive() runs their creation steps.
        s.beginBuild();
        canvas_ = &s.createObject("Canvas");
        SceneObject& sfx = s.createObject(game::names::kSfxController);
        // Away from the origin and different on each axis, so a position copied from here cannot
        // be mistaken for a default one.
        sfx.transform().setPosition({1, 2, 3});
        music = &s.createObject(game::names::kSoundSfx);
        music->addComponent<AudioSource>().playOnAwake = false;
        gameScenario = &s.createObject(game::names::kGameScenario);
        gameScenario->addComponent<game::controlHub>();
        gameScenario->addComponent<game::keyboardControls>();
        gameScenario->setActive(false);
        SceneObject& rig = s.createObject("BikeCamera");
        camera = &rig.addComponent<game::camSwitcher>();
        camera->setEnabled(false);  // follows nothing in these tests; only its hand-over is checked
        rig.setActive(false);
        countDown = &s.createObject("CountDown");
        countDown->setActive(false);

        SceneObject& host = s.createObject(game::names::kGameController);
        host.tag = game::tags::kGameController;
        gc = &host.addComponent<ZLT_GameController>();
        ui = &gc->Game_Elements;
        // Authored visible, so the test sees set-up hide them.
        ui->LevelComplete = panel("LevelComplete");
        ui->FinalComplete = panel("FinalComplete");
        ui->LevelFailed = panel("LevelFailed");
        ui->GameExit = panel("GameExit");
        ui->PauseMenu = panel("PauseMenu");
        ui->HelpScreen = panel("HelpScreen");
        ui->LoadingScreen = panel("LoadingScreen");
        // These start hidden, so one that a test finds showing was switched on by the game.
        ui->ReasonObject = panel("ReasonObject", false);
        ui->rateUs = panel("rateUs", false);
        ui->gameInControl = panel("gameInControl", false);
        ui->Timer = panel("Timer", false);
        ui->rewardedPanel = panel("rewardedPanel", false);
        ui->ShowingAd = panel("ShowingAd", false);
        ui->resetTrigger = panel("resetTrigger", false);
        ui->Timer_txt = label("Timer_txt", "00:00");
        ui->InstructionText = label("InstructionText");
        ui->GameOverText = label("GameOverText");
        // Not a text that a score would give, so a test can tell an untouched label from one that
        // was written.
        ui->score = label("score", "authored");
        ui->totalCoins = label("totalCoins");
        ui->failedCoins = label("failedCoins");
        ui->finalCompleteTotalCoins = label("finalCompleteTotalCoins");
        ui->finalCompleteTotalEarn = label("finalCompleteTotalEarn");
        ui->rewardEarnedText = label("rewardEarnedText");
        gc->SFX_Elements.CountDown = countDown;
        SceneObject& press = s.createObject(game::names::kButtonPressSfx);
        gc->SFX_Elements.Pressing = &press.addComponent<AudioSource>();
        playerControls = panel("playerControls").get();
        steeringButton = panel("steeringButton").get();
        gc->playerControls = playerControls;
        gc->steeringButton = steeringButton;
        gc->gameSceneario = gameScenario;
        gc->bikeCamera = camera;
        gc->allPlayers = {bikeTemplate("Bike0"), bikeTemplate("Bike1")};
        // The two delays differ, so an end of level that waits for the wrong one is noticed.
        gc->GameWinDelay = 1;
        gc->GameLooseDelay = 2;

        for (size_t i = 0; i < levels.size(); ++i) {
            const LevelPlan& plan = levels[i];
            SceneObject& root = s.createObject("Level" + std::to_string(i + 1));
            // Levels start switched off, so an active root shows which level the controller chose.
            root.setActive(false);
            SceneObject& spawn = s.createObject("Spawn", &root.transform());
            // Each level has its own place: level 1 spawns at x 0, level 2 at 10, level 3 at 20.
            // The quarter turn shows whether the rotation was taken over as well.
            spawn.transform().setPosition({float(i) * 10, 0.5f, 0});
            spawn.transform().setEulerAngles({0, 90, 0});
            game::Level_Data L;
            L.LevelObject = &root;
            L.playerSpawnPoint = &spawn;
            // Added even for a plan without instructions, so this list stays in step with the
            // level index.
            finishPoints.emplace_back();
            for (size_t k = 0; k < plan.instructions.size(); ++k) {
                SceneObject& fp = s.createObject("Finish" + std::to_string(k + 1), &root.transform());
                finishPoints.back().push_back(&fp);
                L.Objectives.push_back({&fp, plan.instructions[k]});
            }
            L.isTimeBased = plan.timed;
            L.Minutes = plan.minutes;
            L.Seconds = plan.seconds;
            L.GiveReward = plan.giveReward;
            L.coinsReward = plan.coinsReward;
            SceneObject& cut = s.createObject("CutScene", &root.transform());
            cut.setActive(false);
            // The object is there in every level; isCutScene alone tells whether the level is
            // meant to use it.
            L.cutScene = &cut;
            L.isCutScene = plan.cutScene;
            // Stores a copy, so the record has to be complete by now.
            gc->Levels.push_back(L);
            levelRoots.push_back(&root);
            spawnPoints.push_back(&spawn);
            cutScenes.push_back(&cut);
        }
        s.endBuild();
        // Goes over a copy of the list, since creation steps may add or remove root objects. The
        // controller is left for last so that all the others are live when its own creation steps
        // look for them.
        for (SceneObject* root : std::vector<SceneObject*>(s.roots()))
            if (root != &host) s.makeLive(*root);
        s.makeLive(host);
    }

    void frames(int n) { app.runFrames(n, kFrame); }
    // Runs frames until `seconds` of real time have passed.
    void seconds(double s) { frames(static_cast<int>(s / kFrame + 0.5)); }

    // Null until the controller has a player; body() and bikeSources() then give null and an empty
    // list.
    SceneObject* bike() const { return gc->player.get(); }
    RigidBody* body() const { return bike() ? bike()->getComponent<RigidBody>() : nullptr; }
    std::vector<AudioSource*> bikeSources() const {
        std::vector<AudioSource*> out;
        if (bike()) bike()->getComponents<AudioSource>(out);
        return out;
    }
    GameManager& gm() const { return GameManager::Instance(); }
    SaveData& save() const { return *SaveData::Instance; }
    bool on(const Ref<SceneObject>& o) const { return o && o->activeSelf(); }
    std::string text(const Ref<Text>& t) const { return t ? t->text : "<none>"; }
    // The saved file as the game would read it at the next start.
    SaveData reloaded() const {
        // The running save is put aside and a blank one takes its place, so values in the result
        // come from the file or the defaults, not from memory. The copy must be made before the
        // running save goes back, because that destroys the loaded one.
        auto keep = std::move(SaveData::Instance);
        SaveData::Instance = std::make_unique<SaveData>();
        game::ZLT_SaveLoad::LoadProgress();
        SaveData out = *SaveData::Instance;
        SaveData::Instance = std::move(keep);
        return out;
    }

private:
    SceneObject* canvas_ = nullptr;
};

}  // namespace gameplaytest
