/*
 * Checks the run state that outlives scene changes (level, player, objectives and outcome) and the
 * calls it passes on to the scene's controller. The manager finds that controller by tag and talks
 * to it through `GameControllerLink`, so a small fake object in the scene is enough to observe the
 * calls. The manager is a singleton and is reset before each of its tests, or one test's outcome
 * would leak into the next. The last tests cover the scene enumeration, its names and numbers, and
 * loading through it.
 */
#include "game/state/GameManager.h"

#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "game/state/GameControllerLink.h"
#include "game/state/Scenes.h"

using namespace engine;
using game::GameManager;

namespace {

// Stands in for ZLT_GameController: counts the outcome gate and holds the timer flag.
class FakeController : public Behaviour, public game::GameControllerLink {
public:
    ENGINE_TYPE(FakeController)
    int checkAdsCalls = 0;
    bool TimerPaused = false;
    void CheckAds() override { ++checkAdsCalls; }
    void SetTimerPaused(bool paused) override { TimerPaused = paused; }
};

struct GameManagerTest : ::testing::Test {
    App app;
    FakeController* controller = nullptr;
    void SetUp() override {
        GameManager::ResetInstance();
        SceneObject& o = app.scene().createObject("ZLT_GameController");
        // The tag is what makes the object reachable; under another tag the manager's calls log an
        // error and do not arrive here.
        o.tag = "GameController";
        controller = &o.addComponent<FakeController>();
    }
    GameManager& gm() { return GameManager::Instance(); }
};

TEST_F(GameManagerTest, FirstAccessHasTheInitialValues) {
    GameManager& g = gm();
    EXPECT_FALSE(g.Initialized);
    EXPECT_EQ(g.CurrentLevel, 1);
    EXPECT_EQ(g.CurrentPlayer, 1);
    EXPECT_EQ(g.LastSelected, 0);
    EXPECT_EQ(g.GameStatus, "");
    EXPECT_EQ(g.Objectives, 0);
    EXPECT_FALSE(g.gameComplete);
    EXPECT_EQ(&GameManager::Instance(), &g);
}

TEST_F(GameManagerTest, TaskCompleteLowersObjectivesNeverBelowZeroAndAlwaysRunsTheGate) {
    struct Case {
        int before, after;
    } cases[] = {{3, 2}, {1, 0}, {0, 0}};
    int gates = 0;
    for (const Case& c : cases) {
        gm().Objectives = c.before;
        gm().TaskComplete();
        EXPECT_EQ(gm().Objectives, c.after) << "from " << c.before;
        // The gate also runs for the call that starts at 0 and lowers nothing, so the count has to
        // reach 1, 2 and then 3.
        EXPECT_EQ(controller->checkAdsCalls, ++gates);
    }
}

// `GameStatus` is the latch: while it reads "Loose" a further call stops at the warning and does
// not reach the gate. Clearing the string opens it again.
TEST_F(GameManagerTest, SecondGameLooseOnlyWarns) {
    LogCapture log;
    gm().GameLoose(0);
    EXPECT_EQ(gm().GameStatus, "Loose");
    EXPECT_EQ(controller->checkAdsCalls, 1);
    EXPECT_TRUE(log.lines().empty());

    gm().GameLoose(0);
    EXPECT_EQ(controller->checkAdsCalls, 1);
    EXPECT_EQ(log.count(LogLevel::Warning, "Game loose being called multiple times !"), 1);
    EXPECT_EQ(log.lines().size(), 1u);

    gm().GameStatus.clear();  // the next run's scene start
    gm().GameLoose(0);
    EXPECT_EQ(controller->checkAdsCalls, 2);
}

TEST_F(GameManagerTest, PauseAndResumeTimerReachTheController) {
    gm().PauseTimer();
    EXPECT_TRUE(controller->TimerPaused);
    gm().ResumeTimer();
    EXPECT_FALSE(controller->TimerPaused);
}

TEST_F(GameManagerTest, WithoutAReachableControllerTheEntryPointsLogAndGoOn) {
    struct Case {
        const char* what;
        std::function<void(SceneObject&)> spoil;
    } cases[] = {
        {"untagged", [](SceneObject& o) { o.tag = "Untagged"; }},
        {"inactive", [](SceneObject& o) { o.setActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without the reset the second pass would begin with the "Loose" left by the first, so
        // `GameLoose` would warn instead of logging its error and the count of 4 would be missed.
        GameManager::ResetInstance();
        SceneObject& o = controller->object();
        c.spoil(o);
        // A tagged object without the controller is not mistaken for it.
        app.scene().createObject("Impostor").tag = "GameController";
        LogCapture log;
        gm().Objectives = 2;
        gm().TaskComplete();
        gm().GameLoose(0);
        gm().PauseTimer();
        gm().ResumeTimer();
        EXPECT_EQ(gm().Objectives, 1);
        EXPECT_EQ(gm().GameStatus, "Loose");
        EXPECT_EQ(controller->checkAdsCalls, 0);
        int errors = 0;
        for (const LogLine& l : log.lines()) errors += l.level == LogLevel::Error;
        // One error for each of the four entry points called above. The manager's own state still
        // changes: objectives go from 2 to 1 and the status becomes "Loose".
        EXPECT_EQ(errors, 4);
        o.tag = "GameController";
        o.setActive(true);
    }
}

TEST_F(GameManagerTest, SurvivesSceneLoadsAndTheNextLevelKeepsTheBike) {
    for (game::Scenes s : game::kAllScenes)
        app.registerScene(std::string(game::ToString(s)), [](Scene&) { return true; });
    gm().CurrentPlayer = 3;
    gm().CurrentLevel = 4;
    ASSERT_TRUE(game::LoadScene(game::Scenes::GamePlay));
    // The scene is looked at after a frame has run; a true result from `LoadScene` just says that
    // the load was accepted.
    app.frame(0.016);
    EXPECT_EQ(app.scene().name(), "GamePlay");
    ++gm().CurrentLevel;  // what the controller's NextLevel does before reloading
    ASSERT_TRUE(game::LoadScene(game::Scenes::GamePlay));
    app.frame(0.016);
    EXPECT_EQ(gm().CurrentPlayer, 3);
    EXPECT_EQ(gm().CurrentLevel, 5);
}

TEST(ScenesTest, MembersAreTheRegisteredSceneNames) {
    struct Case {
        game::Scenes scene;
        int value;
        const char* name;
    } cases[] = {{game::Scenes::SplashScreen, 0, "SplashScreen"},
                 {game::Scenes::MainMenu, 1, "MainMenu"},
                 {game::Scenes::LevelSelection, 2, "LevelSelection"},
                 {game::Scenes::PlayerSelection, 3, "PlayerSelection"},
                 {game::Scenes::GamePlay, 4, "GamePlay"}};
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(c.scene), c.value);
        EXPECT_EQ(game::ToString(c.scene), c.name);
        EXPECT_EQ(game::ScenesFromName(c.name), c.scene);
    }
    // Names are matched by exact case: "Gameplay" differs from "GamePlay" in one letter and finds
    // no scene.
    EXPECT_FALSE(game::ScenesFromName("Gameplay").has_value());
}

TEST(ScenesTest, LoadingAnUnregisteredSceneIsLoggedNotFatal) {
    // Both refusals, with no app at all and with an app that lacks the scene, return false and add
    // one log line each.
    LogCapture log;
    EXPECT_FALSE(game::LoadScene(game::Scenes::MainMenu)) << "no App runs";
    App app;
    EXPECT_FALSE(game::LoadScene(game::Scenes::MainMenu)) << "not registered";
    EXPECT_EQ(log.lines().size(), 2u);
}

}  // namespace
