// Creation and level set-up of the gameplay controller, and the start of the run.
#include "game/gameplay/ZLT_GameController.h"
#include "platform/Services.h"

#include "GameplayFixture.h"
#include "engine/core/GlobalState.h"
#include "engine/tween/Tween.h"

namespace gameplaytest {
namespace {

using SetUpTest = GameplayFixture;

// Both the level and the objective are numbered from 1 in the message, so the empty third text of
// the second plan is reported as Level->2 Objective->3. An empty instruction is a warning, a level
// with no objectives an error, and neither stops the bike from being spawned.
TEST_F(SetUpTest, EmptyObjectivesAndEmptyInstructionsAreReportedWithTheirTexts) {
    levels = {LevelPlan{{"a", "b", ""}, true, 0, 30}, LevelPlan{{"one", "two", ""}}, LevelPlan{{}, true, 0, 5}};
    struct Case {
        int level;
        LogLevel kind;
        const char* message;
    } cases[] = {
        {2, LogLevel::Warning, "Please write insctruction for Level->2 Objective->3 in the inspector !"},
        {3, LogLevel::Error, "No Objectives have been defined in the inspector !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        engine::resetGlobalState();  // each case starts as a fresh test would
        SetUp();
        // These lists point at objects of the previous case, which are about to be destroyed, so
        // they are emptied before the next build.
        levelRoots.clear();
        spawnPoints.clear();
        cutScenes.clear();
        finishPoints.clear();
        app.scene().destroyAll();
        gm().CurrentLevel = c.level;
        // The capture has to exist before build(), because the reports are made during set-up.
        LogCapture log;
        build();
        EXPECT_EQ(log.count(c.kind, c.message), 1);
        EXPECT_NE(bike(), nullptr) << "set-up goes on after the report";
    }
}

// One minute and 30 seconds give 90, which is still whole after set-up. The first frame takes a
// step without waiting a second, so 89 is shown as 01:29. finishCount() is already 1 because the
// first objective is armed during set-up.
TEST_F(SetUpTest, TimedLevelArmsTheFirstObjectiveAndStepsTheCountdownAtOnce) {
    levels = {LevelPlan{{"first", "second"}, true, 1, 30}};
    build();
    EXPECT_TRUE(finishPoints[0][0]->activeSelf());
    EXPECT_FALSE(finishPoints[0][1]->activeSelf());
    EXPECT_EQ(text(ui->InstructionText), "first");
    EXPECT_EQ(gc->finishCount(), 1);
    EXPECT_EQ(gm().Objectives, 2);
    EXPECT_FLOAT_EQ(gc->LevelTime, 90);
    EXPECT_TRUE(on(ui->Timer));

    frames(1);
    EXPECT_FLOAT_EQ(gc->LevelTime, 89);
    EXPECT_EQ(text(ui->Timer_txt), "01:29");
}

TEST_F(SetUpTest, CheckpointsCallingLevelSpecificDecisionsKeepOneStepPerSecond) {
    levels = {LevelPlan{{"a", "b", "c", "d"}, true, 1, 0}};
    build();
    frames(1);  // the immediate first step: 59
    // If each of these calls started a countdown of its own, several would run side by side and
    // time would drain faster. With a single one, 59 less five seconds leaves 54.
    for (int i = 0; i < 3; ++i) gc->LevelSpecificDecisions();
    EXPECT_EQ(gc->finishCount(), 4);
    seconds(5.0);
    EXPECT_FLOAT_EQ(gc->LevelTime, 54);
}

TEST_F(SetUpTest, UntimedLevelShowsNoCountdownWhateverItsLimit) {
    // The limit of two minutes and ten seconds is ignored because the level is not marked as
    // timed, so the label keeps 00:00.
    levels = {LevelPlan{{"a"}, false, 2, 10}};
    build();
    seconds(2.0);
    EXPECT_FALSE(on(ui->Timer));
    EXPECT_FALSE(gc->timerRunning());
    EXPECT_EQ(text(ui->Timer_txt), "00:00");
}

TEST_F(SetUpTest, KeepsOnlyTheCurrentLevelsObjects) {
    levels.assign(5, LevelPlan{{"x"}});
    gm().CurrentLevel = 3;
    build();
    // The other levels are looked for only after one frame has run, and by both kinds of search,
    // so a root that was merely switched off would not pass for a removed one.
    frames(1);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i + 1);
        SceneObject* found = app.scene().find("Level" + std::to_string(i + 1));
        if (i == 2) {
            ASSERT_NE(found, nullptr);
            EXPECT_TRUE(found->activeSelf());
        } else {
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(app.scene().findAnyByName("Level" + std::to_string(i + 1)), nullptr);
        }
    }
    EXPECT_EQ(gc->currentLevelNumber(), 3);
}

TEST_F(SetUpTest, HidesTheResultAndMenuPanels) {
    build();
    for (auto* p : {&ui->LevelComplete, &ui->FinalComplete, &ui->LevelFailed, &ui->GameExit, &ui->LoadingScreen,
                    &ui->PauseMenu, &ui->HelpScreen})
        EXPECT_FALSE(on(*p)) << (*p)->name;
}

// Between set-up and StartGame() the bike is in place but held: kinematic, both sources disabled
// and gameComplete set. StartGame() undoes all of this together, so a run does not begin until it
// is called.
TEST_F(SetUpTest, SpawnedBikeIsFrozenAndSilentUntilStartGame) {
    save().volume = 0.25f;
    build();
    ASSERT_NE(bike(), nullptr);
    EXPECT_EQ(bike()->name, "rigid_bike");
    EXPECT_EQ(app.scene().find("rigid_bike"), bike());
    EXPECT_TRUE(gm().gameComplete);
    EXPECT_TRUE(body()->isKinematic());
    EXPECT_TRUE(math::approxEqual(bike()->transform().position(), spawnPoints[0]->transform().position()));
    EXPECT_EQ(gc->resetPosition.get(), spawnPoints[0]);
    EXPECT_TRUE(gameScenario->activeSelf());
    EXPECT_EQ(camera->cameraTarget.get(), bike());
    EXPECT_FLOAT_EQ(camera->dist, 4.0f);
    EXPECT_FLOAT_EQ(camera->height, 1.5f);
    EXPECT_TRUE(camera->object().activeSelf());
    auto sources = bikeSources();
    ASSERT_EQ(sources.size(), 2u);
    for (AudioSource* s : sources) {
        EXPECT_FALSE(s->enabled());
        EXPECT_FLOAT_EQ(s->volume, 0.25f);
    }
    // A leftover speed, to show that StartGame() sets it to zero; otherwise the bike would set off
    // with it when released.
    bike()->getComponent<game::BikeController>()->bikeSpeed = 33;
    frames(5);
    EXPECT_TRUE(body()->isKinematic());

    gc->StartGame();
    EXPECT_FALSE(body()->isKinematic());
    EXPECT_FALSE(gm().gameComplete);
    EXPECT_TRUE(on(ui->gameInControl));
    EXPECT_FLOAT_EQ(bike()->getComponent<game::BikeController>()->bikeSpeed, 0);
    for (AudioSource* s : bikeSources()) EXPECT_TRUE(s->enabled());
}

TEST_F(SetUpTest, SpawnsTheTemplateTheGameStateNames) {
    gm().CurrentPlayer = 0;
    LogCapture log;
    build();
    EXPECT_EQ(log.count(LogLevel::Info, "Player Selected 0"), 1);
    // The spawned copy is renamed to rigid_bike, so nothing can be found under the name a clone of
    // the template would have.
    EXPECT_EQ(app.scene().find("Bike0(Clone)"), nullptr);
    EXPECT_EQ(bike()->transform().childCount(), 1);
}

TEST_F(SetUpTest, EffectSourceIsMadeUnderSfxController) {
    build();
    SceneObject* fx = gc->effectAudio();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->name, "FX_AudioSource");
    EXPECT_EQ(fx->transform().parent(), &app.scene().find("SFXController")->transform());
    EXPECT_TRUE(math::approxEqual(fx->transform().position(), Vec3(1, 2, 3)));
    EXPECT_EQ(fx->getComponent<AudioSource>()->priority, 128);
}

// Two different values show which setting drives which source: buttonPress sets the button sound
// alone, while volume sets the music and the effects.
TEST_F(SetUpTest, VolumesFollowTheSave) {
    save().volume = 0.3f;
    save().buttonPress = 0.6f;
    build();
    EXPECT_FLOAT_EQ(gc->SFX_Elements.Pressing->volume, 0.6f);
    EXPECT_FLOAT_EQ(music->getComponent<AudioSource>()->volume, 0.3f);
    EXPECT_FLOAT_EQ(gc->effectAudio()->getComponent<AudioSource>()->volume, 0.3f);
}

TEST_F(SetUpTest, FirstFrameClearsTheStatusAppliesTheSteeringModeAndSendsTheStartEvent) {
    // Leaves behind what an earlier lost run would: its status and the slowed time. Set-up itself
    // restores the tween update mode, while the status, the time scale and the steering mode are
    // put right on the first frame.
    gm().GameStatus = "Loose";
    save().controlSelect = 1;
    gm().CurrentLevel = 1;
    Time::timeScale = 0.1f;
    tween::setDefaultUpdateMode(tween::UpdateMode::Fixed);
    build();
    EXPECT_EQ(tween::defaultUpdateMode(), tween::UpdateMode::Normal);
    LogCapture log;
    frames(1);
    EXPECT_EQ(gm().GameStatus, "");
    EXPECT_FLOAT_EQ(Time::timeScale, 1);
    EXPECT_FALSE(steeringButton->activeSelf());
    EXPECT_EQ(gameScenario->getComponent<game::keyboardControls>()->controls, game::control::accelaration);
    const auto& events = platform::services().analytics().events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "gameplay_1_started");
    EXPECT_EQ(events.back().parameter, "gameplay_1_started");
    EXPECT_EQ(events.back().value, "started");
}

TEST_F(SetUpTest, CutSceneShowsAfterPointEightSecondsAndStartGameHidesIt) {
    levels = {LevelPlan{{"a"}, false, 0, 0, true, 10, true}};
    build();
    // The waits bracket the delay of 0.8 seconds: hidden at 0.7, shown at 0.9.
    seconds(0.7);
    EXPECT_FALSE(cutScenes[0]->activeSelf());
    seconds(0.2);
    EXPECT_TRUE(cutScenes[0]->activeSelf());
    gc->StartGame();
    EXPECT_FALSE(cutScenes[0]->activeSelf());
}

TEST_F(SetUpTest, NoCutSceneFlagNeverShowsIt) {
    build();
    // Two seconds are well past the delay of 0.8, so a cut scene that was going to appear would be
    // visible by now.
    seconds(2.0);
    EXPECT_FALSE(cutScenes[0]->activeSelf());
}

TEST(FormatCountdown, TwoDigitsAtLeast) {
    struct Case {
        int total;
        const char* shown;
    } cases[] = {{754, "12:34"}, {59, "00:59"}, {0, "00:00"}, {65, "01:05"}, {7500, "125:00"}};
    for (const Case& c : cases)
        EXPECT_EQ(ZLT_GameController::FormatCountdown(c.total / 60, c.total % 60), c.shown) << c.total;
}

}  // namespace
}  // namespace gameplaytest
