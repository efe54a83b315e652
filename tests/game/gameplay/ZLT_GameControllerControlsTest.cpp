// Pause, navigation, steering mode and putting the bike back.
#include "GameplayFixture.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Device.h"
#include "game/gameplay/StorePage.h"

namespace gameplaytest {
namespace {

class ControlsTest : public GameplayFixture {
public:
    std::vector<std::string> built;  // scenes built by loads, in order
    // Registers scenes that build nothing and only note their name, so a test can tell which load
    // was carried out. The name is captured by value because the loop variable changes on each
    // pass.
    void registerScenes() {
        for (const char* name : {"SplashScreen", "MainMenu", "LevelSelection", "PlayerSelection", "GamePlay"})
            app.registerScene(name, [this, name](Scene&) {
                built.push_back(name);
                return true;
            });
    }
};

TEST_F(ControlsTest, NextLevelOnTheLastPlayableLevelDoesNothing) {
    levels.assign(6, LevelPlan{{"a"}});
    gm().CurrentLevel = 6;
    build();
    registerScenes();
    frames(1);
    gc->NextLevel();
    // A requested load is carried out on the next frame, so this frame is needed before an empty
    // list proves that none was asked for.
    frames(1);
    EXPECT_EQ(gm().CurrentLevel, 6);
    EXPECT_FALSE(on(ui->LoadingScreen));
    EXPECT_TRUE(built.empty());
}

TEST_F(ControlsTest, NextLevelRaisesTheLevelAndLoadsNextScene) {
    levels.assign(6, LevelPlan{{"a"}});
    gm().CurrentLevel = 2;
    gm().CurrentPlayer = 0;
    build();
    registerScenes();
    frames(1);
    gc->NextLevel();
    // The loading screen is up as soon as the call returns, while the scene itself is built on the
    // following frame.
    EXPECT_TRUE(on(ui->LoadingScreen));
    frames(1);
    EXPECT_EQ(gm().CurrentLevel, 3);
    EXPECT_EQ(gm().CurrentPlayer, 0);
    EXPECT_EQ(built, (std::vector<std::string>{"GamePlay"}));
}

TEST_F(ControlsTest, MainMenuLoadsPreviousScene) {
    build();
    registerScenes();
    // MainMenu() goes to whatever PreviousScene holds, so LevelSelection is built here and not the
    // scene called MainMenu.
    gc->PreviousScene = game::Scenes::LevelSelection;
    gc->MainMenu();
    EXPECT_TRUE(on(ui->LoadingScreen));
    frames(1);
    EXPECT_EQ(built, (std::vector<std::string>{"LevelSelection"}));
}

// Mode 1 selects accelaration and hides the steering button; mode 0 selects mobile and shows it
// again. Each choice is read back through reloaded(), so it must have been saved by the call
// itself.
TEST_F(ControlsTest, ChangeControlRoundTripsThroughTheSave) {
    build();
    auto* input = gameScenario->getComponent<game::keyboardControls>();
    gc->ChangeControl(1);
    EXPECT_FALSE(steeringButton->activeSelf());
    EXPECT_EQ(input->controls, game::control::accelaration);
    EXPECT_EQ(reloaded().controlSelect, 1);
    gc->ChangeControl(0);
    EXPECT_TRUE(steeringButton->activeSelf());
    EXPECT_EQ(input->controls, game::control::mobile);
    EXPECT_EQ(reloaded().controlSelect, 0);
}

TEST_F(ControlsTest, PauseAndResumeKeepTheCountdown) {
    // One minute and no seconds gives 60, and the first frame already takes one step, leaving 59.
    levels = {LevelPlan{{"a"}, true, 1, 0}};
    build();
    frames(1);  // 59
    gc->StartGame();
    gc->PauseGame();
    EXPECT_FLOAT_EQ(Time::timeScale, 0);
    EXPECT_TRUE(AudioListener::pause);
    EXPECT_FALSE(playerControls->activeSelf());
    // gameComplete also serves as the mark that the run is not under way: pausing sets it and
    // resuming clears it, with no outcome involved.
    EXPECT_TRUE(gm().gameComplete);
    // With the time scale at 0, ten seconds of frames take nothing off the countdown. After the
    // resume, two seconds bring it from 59 to 57, so the pause is neither counted nor made up for.
    seconds(10.0);
    EXPECT_FLOAT_EQ(gc->LevelTime, 59);

    gc->ResumeGame();
    EXPECT_FLOAT_EQ(Time::timeScale, 1);
    EXPECT_FALSE(AudioListener::pause);
    EXPECT_TRUE(playerControls->activeSelf());
    EXPECT_FALSE(gm().gameComplete);
    seconds(2.0);
    EXPECT_FLOAT_EQ(gc->LevelTime, 57);
}

TEST_F(ControlsTest, PutBackHoldsTheBikeFrozenForOneSecondThenGivesControlBack) {
    build();
    frames(1);
    gc->StartGame();
    SceneObject& checkpoint = app.scene().createObject("Checkpoint");
    checkpoint.transform().setPosition({5, 1, 20});
    checkpoint.transform().setEulerAngles({0, 45, 0});
    gc->resetPosition = &checkpoint;
    bike()->transform().setPosition({40, -30, 2});
    // The speed, the reset trigger and the controls all start in the opposite of the state
    // expected later, so each check below proves a change.
    bike()->getComponent<game::BikeController>()->bikeSpeed = 80;
    ui->resetTrigger->setActive(true);
    playerControls->setActive(false);

    gc->Reset_Player();
    EXPECT_TRUE(body()->isKinematic());
    EXPECT_FLOAT_EQ(bike()->getComponent<game::BikeController>()->bikeSpeed, 0);
    EXPECT_TRUE(math::approxEqual(bike()->transform().position(), Vec3(5, 1, 20)));
    EXPECT_NEAR(bike()->transform().eulerAngles().y, 45, 1e-3);
    EXPECT_FALSE(on(ui->resetTrigger));

    // The two waits bracket the one-second hold: at 0.9 the bike is still kinematic and the
    // controls hidden, at 1.1 both are given back.
    seconds(0.9);
    EXPECT_TRUE(body()->isKinematic());
    EXPECT_FALSE(playerControls->activeSelf());
    seconds(0.2);
    EXPECT_FALSE(body()->isKinematic());
    EXPECT_TRUE(playerControls->activeSelf());
}

TEST_F(ControlsTest, PutBackWaitsOutAPause) {
    build();
    frames(1);
    gc->StartGame();
    gc->Reset_Player();
    gc->PauseGame();
    // Three seconds are well past the one-second hold, yet the bike stays frozen because the hold
    // runs on scaled time. It ends only once enough time has passed after the resume.
    seconds(3.0);
    EXPECT_TRUE(body()->isKinematic());
    gc->ResumeGame();
    seconds(1.1);
    EXPECT_FALSE(body()->isKinematic());
}

TEST_F(ControlsTest, ActiveControlsShowsTheControlsAndHidesTheStartPanel) {
    build();
    frames(1);
    playerControls->setActive(false);
    gc->StartGame();
    EXPECT_TRUE(on(ui->gameInControl));
    gc->ActiveControls(true);
    EXPECT_TRUE(playerControls->activeSelf());
    EXPECT_FALSE(on(ui->gameInControl));
}

TEST_F(ControlsTest, RateUsSavesAndOpensTheStorePage) {
    // The list of opened addresses is global, so entries from earlier tests are dropped before the
    // last one is examined.
    Device::clearOpenedUrls();
    build();
    gc->RateUs();
    EXPECT_EQ(reloaded().rateUs, 1);
    ASSERT_FALSE(Device::openedUrls().empty());
    EXPECT_EQ(Device::openedUrls().back(), game::StorePageUrl());
    EXPECT_NE(game::StorePageUrl().find("/store/apps/details?id="), std::string::npos);
}

TEST_F(ControlsTest, BlackImageFollowsReachability) {
    build();
    SceneObject& black = app.scene().createObject("blackImage");
    gc->blackImage = &black;
    Device::overrideReachability(NetworkReachability::NotReachable);
    // Reachability is read during the frame, so each override needs one frame before the image
    // follows it: hidden when offline, shown when a network is reachable.
    frames(1);
    EXPECT_FALSE(black.activeSelf());
    Device::overrideReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    frames(1);
    EXPECT_TRUE(black.activeSelf());
    Device::clearReachabilityOverride();
}

}  // namespace
}  // namespace gameplaytest
