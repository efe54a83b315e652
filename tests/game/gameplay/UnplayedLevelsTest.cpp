// The gameplay scene holds every level and its controller keeps only the one played: a run leaves
// the others unbuilt, and only when the scene file is plain enough to be sure which roots they are.
#include "game/gameplay/UnplayedLevels.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../../support/TempDataDir.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/App.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Device.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/Game.h"
#include "game/SceneNames.h"
#include "game/gameplay/ZLT_GameController.h"
#include "game/state/GameManager.h"
#include "game/state/SaveData.h"

namespace {

using nlohmann::json;
using Names = std::vector<std::string>;

// Three inactive level roots and a controller naming them; each row changes one thing.
json scene(const char* change = "") {
    // The controller sits at index 3 of the objects, after the three roots; the changes below and
    // the test's erase rely on that position.
    json s = json::parse(R"({"objects": [
      {"name": "L1", "active": false}, {"name": "L2", "active": false}, {"name": "L3", "active": false},
      {"name": "Game", "components": [{"type": "ZLT_GameController", "fields": {"Levels": [
        {"LevelObject": "/L1"}, {"LevelObject": "/L2"}, {"LevelObject": "/L3"}]}}]}]})");
    // Held as a std::string so that the comparisons below compare text, not pointers.
    const std::string c = change;
    auto& levels = s["objects"][3]["components"][0]["fields"]["Levels"];
    if (c == "active root") s["objects"][2]["active"] = true;
    if (c == "two controllers") s["objects"].push_back(s["objects"][3]);
    if (c == "a path below a root") levels[2]["LevelObject"] = "/L3/Inner";
    if (c == "a level without a root") levels[2].erase("LevelObject");
    // This copies the controller under L1 and leaves the one at the top level in place; the test
    // erases that one, so a single controller remains.
    if (c == "the controller in a level root") s["objects"][0]["children"] = json::array({s["objects"][3]});
    if (c == "one root for two levels") levels[2]["LevelObject"] = "/L1";
    return s;
}

TEST(UnplayedLevelsTest, LeavesOutTheOtherLevelsRootsOnlyWhenTheFileIsPlain) {
    struct Row {
        const char* change;
        // Level numbers count from 1, so 2 means the root L2 is played and L1 and L3 are expected
        // out.
        int current;
        Names out;
    };
    // Levels 0 and 4 lie outside the three listed, so nothing is left out. With the controller
    // inside L1 and level 2 played, L1 has to stay although it is not the played level, and only
    // L3 goes. When levels 1 and 3 share L1 and level 3 is played, L1 stays as the played root, L3
    // stays because no level names it, and only L2 goes.
    const Row rows[] = {
        {"", 2, {"L1", "L3"}},
        {"", 1, {"L2", "L3"}},
        {"", 0, {}},
        {"", 4, {}},
        {"active root", 1, {}},
        {"two controllers", 1, {}},
        {"a path below a root", 1, {}},
        {"a level without a root", 1, {}},
        {"the controller in a level root", 2, {"L3"}},
        {"one root for two levels", 3, {"L2"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.change) + ", level " + std::to_string(r.current));
        game::GameManager::Instance().CurrentLevel = r.current;
        json doc = scene(r.change);
        if (std::string(r.change) == "the controller in a level root") doc["objects"].erase(3);
        EXPECT_EQ(game::unplayedLevelRoots("scenes/GamePlay.json", doc), r.out);
    }
    // The manager is a singleton, so the last row's level would otherwise carry over into later
    // tests.
    game::GameManager::ResetInstance();
}

// The shipped gameplay scene, started on each level: it opens without a content error, with the
// played level's root active and the bike spawned, and the other levels' records empty.
TEST(UnplayedLevelsTest, TheGameplaySceneStartsOnEveryLevelWithOnlyThatLevelBuilt) {
    testsupport::TempDataDir data;
    // A fixed memory size keeps the outcome from depending on the machine that runs the test.
    engine::Device::overrideMemoryMB(4096);
    game::registerAllTypes();
    for (int played = 1; played <= 6; ++played) {
        SCOPED_TRACE(played);
        // Each pass starts from a new game state and save. The level has to be set before the
        // scene is loaded, since the load decides by it which roots to leave unbuilt.
        game::GameManager::ResetInstance();
        game::SaveData::Instance.reset();
        game::GameManager::Instance().CurrentLevel = played;
        engine::App app;
        app.addSystem<engine::UiSystem>();
        app.addSystem<engine::PhysicsSystem>();
        app.addSystem<engine::AudioSystem>(engine::AudioSystem::Output::Silent);
        std::vector<engine::ContentError> errors;
        ASSERT_TRUE(engine::registerContentScenes(app, errors));
        ASSERT_TRUE(app.loadSceneNow("GamePlay"));
        app.frame(1.0 / 60);
        auto* controller = app.scene().findObjectOfType<game::ZLT_GameController>();
        ASSERT_NE(controller, nullptr);
        ASSERT_EQ(controller->Levels.size(), 6u);
        for (int level = 1; level <= 6; ++level) {
            // Levels count from 1 and the list from 0, so level 6 is entry 5. The list keeps all
            // six entries even when their roots were not built.
            engine::SceneObject* root = controller->Levels[static_cast<size_t>(level - 1)].LevelObject.get();
            if (level == played) {
                ASSERT_NE(root, nullptr);
                EXPECT_TRUE(root->activeInHierarchy());
            } else {
                EXPECT_EQ(root, nullptr) << "level " << level;
                // An empty reference alone would not prove that the root is absent, so the scene
                // is searched by name as well.
                EXPECT_EQ(app.scene().findAnyByName("Level" + std::to_string(level)), nullptr);
            }
        }
        EXPECT_NE(app.scene().find(game::names::kRigidBike), nullptr);
    }
    // The game state, the save, the memory override and the time scale are all global and outlive
    // the App, so they are put back for the tests that follow.
    game::GameManager::ResetInstance();
    game::SaveData::Instance.reset();
    engine::Device::reset();
    engine::Time::timeScale = 1;
}

}  // namespace
