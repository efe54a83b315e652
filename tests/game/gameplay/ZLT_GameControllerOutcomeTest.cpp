// The objective chain, the countdown and the outcome of a run.
#include "GameplayFixture.h"
#include "engine/core/GlobalState.h"

namespace gameplaytest {
namespace {

using OutcomeTest = GameplayFixture;

// Set-up has already armed the first checkpoint, so three objectives take three calls: the first
// two each hide one checkpoint and show the next, and the third has nothing left to show and
// starts the outcome.
TEST_F(OutcomeTest, ThreeObjectivesAdvanceOneCheckpointAtATimeAndTheThirdCompletes) {
    levels = {LevelPlan{{"one", "two", "three"}}};
    build();
    frames(1);
    gc->StartGame();
    auto& fp = finishPoints[0];
    // Reads the flags anew on each call, so the same lambda serves after every step.
    auto active = [&] { return std::vector<bool>{fp[0]->activeSelf(), fp[1]->activeSelf(), fp[2]->activeSelf()}; };
    EXPECT_EQ(active(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(text(ui->InstructionText), "one");

    gc->LevelSpecificDecisions();
    EXPECT_EQ(active(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(text(ui->InstructionText), "two");
    gc->LevelSpecificDecisions();
    EXPECT_EQ(active(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(text(ui->InstructionText), "three");
    EXPECT_FALSE(gm().gameComplete);

    gc->LevelSpecificDecisions();
    EXPECT_EQ(active(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(gm().Objectives, 2);
    EXPECT_TRUE(gm().gameComplete) << "the outcome sequence has started";
    EXPECT_FALSE(playerControls->activeSelf());
}

// The second objective has an empty text. The step still arms its checkpoint; only the label is
// left as it was.
TEST_F(OutcomeTest, EmptyInstructionLeavesThePreviousTextOnScreen) {
    levels = {LevelPlan{{"keep me", ""}}};
    build();
    gc->LevelSpecificDecisions();
    EXPECT_EQ(text(ui->InstructionText), "keep me");
    EXPECT_TRUE(finishPoints[0][1]->activeSelf());
}

TEST_F(OutcomeTest, TwentySecondLevelTurnsRedAtFifteenAndIsLostAtZeroWithReasonZero) {
    levels = {LevelPlan{{"a", "b"}, true, 0, 20}};
    build();
    gc->ReasonBased = true;
    // Running out of time is reported with index 0, so this single entry supplies the text shown
    // on the loss.
    gc->States = {game::GameOver{nullptr, "Time is up"}};
    frames(1);  // 19
    gc->StartGame();
    // From 19, three seconds lead to 16, where the text is still white and the warning object
    // hidden. The next step reaches 15, and the limit is inclusive: both change at exactly 15.
    seconds(3.0);  // 16
    EXPECT_FLOAT_EQ(gc->LevelTime, 16);
    EXPECT_FALSE(countDown->activeSelf());
    EXPECT_EQ(ui->Timer_txt->color, Color(1, 1, 1, 1));
    seconds(1.0);  // 15
    EXPECT_FLOAT_EQ(gc->LevelTime, 15);
    EXPECT_TRUE(countDown->activeSelf());
    EXPECT_EQ(ui->Timer_txt->color, Color(1, 0, 0, 1));
    EXPECT_EQ(text(ui->Timer_txt), "00:15");

    seconds(14.0);  // 1
    EXPECT_EQ(gm().GameStatus, "");
    seconds(1.0);  // 0: lost
    EXPECT_EQ(gm().GameStatus, "Loose");
    EXPECT_EQ(text(ui->Timer_txt), "00:00");
    EXPECT_FALSE(countDown->activeSelf());
    EXPECT_TRUE(on(ui->ReasonObject));
    EXPECT_EQ(text(ui->GameOverText), "Time is up");
    EXPECT_FALSE(gc->timerRunning());
    EXPECT_TRUE(gc->TimerPaused);
    EXPECT_EQ(ui->Timer_txt->color, Color(1, 0, 0, 1)) << "stays red";

    // The status and the reason are set at the moment of the loss, but the panel waits for the
    // delay of two seconds.
    EXPECT_FALSE(on(ui->LevelFailed));
    seconds(2.1);  // GameLooseDelay 2
    EXPECT_TRUE(on(ui->LevelFailed));
    EXPECT_FALSE(on(ui->LevelComplete));
    // Time is slowed to a tenth once the panel is up, not stopped, so scaled waits after this
    // point take ten times as long.
    EXPECT_FLOAT_EQ(Time::timeScale, 0.1f);
    EXPECT_EQ(text(ui->failedCoins), "0");
}

TEST_F(OutcomeTest, MissingReasonIsAnErrorAndTheFailurePanelStillComes) {
    // Two seconds are enough: the first frame steps to 1 and the step a second later reaches 0, so
    // the loss falls within the 1.1 seconds below.
    levels = {LevelPlan{{"a"}, true, 0, 2}};
    build();
    gc->ReasonBased = true;
    LogCapture log;
    seconds(1.1);
    EXPECT_EQ(log.count(LogLevel::Error, "Game over reason for index 0 does not exist !"), 1);
    EXPECT_FALSE(on(ui->ReasonObject));
    seconds(2.1);
    EXPECT_TRUE(on(ui->LevelFailed));
}

// One finished run: the level played, the saved unlock level and rating flag before it, then the
// unlock level and panels expected after it. Playing the highest unlocked level raises the saved
// one by 1, as in 4 to 5; playing a lower one leaves it alone.
struct WinCase {
    int level;
    int savedLevel;
    int rateUs;
    bool giveReward;
    int savedLevelAfter;
    bool finalPanel;
    bool ratePrompt;
};

TEST_F(OutcomeTest, CompletionPaysUnlocksAndPicksThePanel) {
    const WinCase cases[] = {
        {4, 4, 0, true, 5, false, true},   // highest unlocked: raised; rate prompt after 4
        {2, 4, 0, true, 4, false, false},  // replay of a lower level unlocks nothing
        {3, 3, 0, true, 4, false, true},   {3, 3, 1, true, 4, false, false},  // already rated
        {5, 5, 0, true, 6, false, false},                                     // no prompt after 5
        {6, 6, 0, true, 7, true, false},                                      // the last playable level, not capped
        {1, 1, 0, false, 2, false, false},                                    // no reward
    };
    for (const WinCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " saved " << c.savedLevel);
        engine::resetGlobalState();  // each case starts as a fresh test would
        SetUp();
        // SetUp() is called again on the same fixture, so the objects of the previous case are
        // still there. The lists hold pointers to them and are emptied too, or index 0 would still
        // refer to an object of the last case.
        app.scene().destroyAll();
        levelRoots.clear();
        spawnPoints.clear();
        cutScenes.clear();
        finishPoints.clear();
        // Six levels are needed for level 6 to count as the last playable one and bring up the
        // final panel.
        levels.assign(6, LevelPlan{{"go"}});
        for (auto& l : levels) l.giveReward = c.giveReward;
        save().Level = c.savedLevel;
        save().rateUs = c.rateUs;
        save().Coins = 10;
        gm().CurrentLevel = c.level;
        build();
        frames(1);
        gc->StartGame();
        gc->LevelSpecificDecisions();  // the finish
        // The save starts at 10 coins and the reward is 50, hence 60. Without a reward the balance
        // stays at 10 and the score label keeps its authored text.
        const int coins = c.giveReward ? 60 : 10;
        EXPECT_EQ(save().Coins, coins);
        EXPECT_EQ(save().Level, c.savedLevelAfter);
        EXPECT_EQ(text(ui->score), c.giveReward ? "50" : "authored");
        EXPECT_EQ(text(ui->totalCoins), std::to_string(coins));
        EXPECT_EQ(text(ui->finalCompleteTotalCoins), std::to_string(coins));
        if (c.giveReward) {
            EXPECT_EQ(text(ui->finalCompleteTotalEarn), "50");
        }
        // Coins and unlock are settled at once, while the panel waits for the delay of one second.
        EXPECT_FALSE(on(ui->LevelComplete));
        seconds(1.1);  // GameWinDelay 1
        EXPECT_EQ(on(ui->FinalComplete), c.finalPanel);
        EXPECT_EQ(on(ui->LevelComplete), !c.finalPanel);
        EXPECT_EQ(on(ui->rateUs), c.ratePrompt);
        EXPECT_FALSE(on(ui->LevelFailed));
        EXPECT_FLOAT_EQ(Time::timeScale, 0.1f);
        // The result is also read back through reloaded(), since a change held only in memory
        // would pass the checks above.
        SaveData onDisk = reloaded();
        EXPECT_EQ(onDisk.Coins, coins);
        EXPECT_EQ(onDisk.Level, c.savedLevelAfter);
    }
}

TEST_F(OutcomeTest, RewardedVideoPaysTwiceTheRewardOnEveryCall) {
    // The plan's 50 is doubled to 100 for each call, so 7 coins become 107 and then 207. Nothing
    // limits the payment to one per run.
    levels = {LevelPlan{{"a"}, false, 0, 0, false, 50}};
    build();
    save().Coins = 7;
    gc->RewardGiven();
    EXPECT_EQ(text(ui->rewardEarnedText), "You got the Reward of 100 Coins");
    EXPECT_EQ(save().Coins, 107);
    EXPECT_TRUE(on(ui->rewardedPanel));
    EXPECT_EQ(text(ui->totalCoins), "107");
    EXPECT_EQ(text(ui->finalCompleteTotalCoins), "107");
    gc->RewardGiven();
    EXPECT_EQ(save().Coins, 207);
    EXPECT_EQ(reloaded().Coins, 207);
}

TEST_F(OutcomeTest, FinishPointEndsControlAndFreezesTheBikeAfterPointThreeSeconds) {
    build();
    SceneObject* loop = &app.scene().createObject("Loop");
    gc->SFX_Elements.BGMusicLoops = {loop};
    frames(1);
    gc->StartGame();
    gc->Disable_GameComplete_Data();
    EXPECT_FALSE(loop->activeSelf());
    // Only the first of the bike's two sources is switched off; the second goes on playing.
    EXPECT_FALSE(bikeSources()[0]->enabled());
    EXPECT_TRUE(bikeSources()[1]->enabled());
    EXPECT_FALSE(playerControls->activeSelf());
    EXPECT_TRUE(gm().gameComplete);
    // The bike is not frozen at once: it still moves freely after 0.2 seconds and is kinematic by
    // 0.4, which brackets the delay of 0.3.
    seconds(0.2);
    EXPECT_FALSE(body()->isKinematic());
    seconds(0.2);
    EXPECT_TRUE(body()->isKinematic());
}

TEST_F(OutcomeTest, OfflineGateSettlesTheOutcomeInTheSameFrame) {
    build();
    frames(1);
    // No frame is run between this call and the checks, so the unlock from 1 to 2 must happen
    // inside the call, with no wait for an ad.
    gm().TaskComplete();
    EXPECT_FALSE(on(ui->ShowingAd));
    EXPECT_TRUE(gm().gameComplete);
    EXPECT_EQ(save().Level, 2);
}

// The first outcome reported is the one that stands. Later reports, whether a win or a loss, must
// neither pay again nor unlock another level nor change the panel, so the coins stay at 50 and the
// level at 2.
TEST_F(OutcomeTest, TheOutcomeIsSettledOncePerRunWhoeverReportsItAgain) {
    levels = {LevelPlan{{"one", "finish"}}};
    build();
    frames(1);
    gc->StartGame();
    gc->LevelSpecificDecisions();
    gc->LevelSpecificDecisions();  // the finish: the task is complete
    ASSERT_EQ(save().Coins, 50);
    ASSERT_EQ(save().Level, 2);
    gm().TaskComplete();           // a tutorial's last step after the finish
    gc->LevelSpecificDecisions();  // a checkpoint left uncleared
    gc->OnLevelCheck(0);           // the outcome asked for directly
    gm().GameLoose(0);             // and a loss reported after the win
    gc->OnLevelCheck(0);
    seconds(1.2);  // GameWinDelay 1
    EXPECT_EQ(save().Coins, 50);
    EXPECT_EQ(save().Level, 2);
    EXPECT_TRUE(on(ui->LevelComplete));
    EXPECT_FALSE(on(ui->LevelFailed));
}

}  // namespace
}  // namespace gameplaytest
