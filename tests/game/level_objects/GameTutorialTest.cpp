// The tutorial's message order and the steps that report it, against the real gameplay controller.
#include "game/level_objects/GameTutorial.h"

#include <gtest/gtest.h>

#include "game/bike/controlHub.h"
#include "game/level_objects/checkPoint.h"
#include "game/level_objects/TutorialStep.h"
#include "tests/game/level_objects/LevelFixture.h"

namespace {

using engine::Vec3;

// Runs a three-message tutorial beside a live controller and checks when messages appear, when the
// task completes, and how steps turn input or a gate contact into progress. SetUp builds the
// scene, controller and bike before the tutorial, then runs a frame and starts the game, so a test
// begins with message 1 showing. From there tests either call ShowInstruction themselves or let
// TutorialStep components report, and read x to see which message is due.
struct GameTutorialTest : ::testing::Test, game::test::LevelFixture {
    engine::SceneObject* panel = nullptr;
    std::vector<engine::SceneObject*> messages;
    game::GameTutorial* tutorial = nullptr;
    game::controlHub* hub = nullptr;

    void SetUp() override {
        buildScene();
        hub = &make(game::names::kGameScenario).addComponent<game::controlHub>();
        // gate() parents its object to levelRoot, so buildScene must already have run.
        engine::SceneObject& finish = gate("Finish", Vec3(0, 1, 200));
        finish.addComponent<game::checkPoint>().finishPoint = true;
        buildController({&finish});
        // buildBike hands the bike to controller->player only if a controller exists, so it has to
        // follow buildController.
        buildBike();
        panel = &make("MsgPanel");
        panel->setActive(false);
        for (const char* name : {"Throttle", "Brake", "Finish"}) {
            messages.push_back(&make(name, panel));
            messages.back()->setActive(false);
        }
        engine::SceneObject& t = make("Tutorial");
        tutorial = &t.addComponent<game::GameTutorial>();
        tutorial->MsgPanel = panel;
        // Messages are stored from index 0 but step numbers start at 1: step 2 is Instruction[1],
        // the "Brake" message.
        for (auto* m : messages) tutorial->Instruction.push_back(m);
        frames(1);
        controller->StartGame();
    }

    std::vector<bool> shown() const {
        std::vector<bool> out;
        for (auto* m : messages) out.push_back(m->activeSelf());
        return out;
    }
};

TEST_F(GameTutorialTest, MessagesComeInOrderThreeSecondsApartAndOutOfOrderStepsAreIgnored) {
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(tutorial->x, 1);

    tutorial->ShowInstruction(2);  // message 1 is the one waiting
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));

    // A scale other than 1 lets the next check prove that finishing a message resets it.
    engine::Time::timeScale = 0.4f;
    tutorial->ShowInstruction(1);
    EXPECT_EQ(engine::Time::timeScale, 1);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
    tutorial->ShowInstruction(2);  // nothing waits during the pause
    // The two waits bracket the three-second pause: 145 frames of 0.02 s end at 2.9 s with nothing
    // shown, and 10 more reach 3.1 s.
    seconds(2.9f);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
    seconds(0.2f);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(tutorial->x, 2);
    tutorial->ShowInstruction(1);  // already done
    EXPECT_TRUE(messages[1]->activeSelf());
}

TEST_F(GameTutorialTest, TheLastStepCompletesTheTaskThreeSecondsLater) {
    for (int step = 1; step <= 3; ++step) {
        tutorial->ShowInstruction(step);
        // The wait lets the next message appear, since a step reported during the pause is
        // ignored. It is left out after step 3 so that the times below count from that last step.
        if (step < 3) seconds(3.1f);
    }
    seconds(2.9f);
    EXPECT_FALSE(controller->outcomeGateOpened());
    seconds(0.2f);
    EXPECT_TRUE(controller->outcomeGateOpened());
    EXPECT_EQ(game::SaveData::Instance->Level, 2);
}

TEST_F(GameTutorialTest, StepsReportHeldInputsAndGatesOnlyWhileTheRiderRides) {
    engine::SceneObject& steps = make("Steps");
    auto& throttle = steps.addComponent<game::TutorialStep>();
    throttle.tutorial = tutorial;
    throttle.count = 1;
    throttle.action = game::TutorialAction::Throttle;
    auto& brake = steps.addComponent<game::TutorialStep>();
    brake.tutorial = tutorial;
    brake.count = 2;
    brake.action = game::TutorialAction::Brake;
    engine::SceneObject& gateObj = gate("TutorialGate", Vec3(0, 1, 50));
    auto& finishStep = gateObj.addComponent<game::TutorialStep>();
    finishStep.tutorial = tutorial;
    finishStep.count = 3;
    finishStep.action = game::TutorialAction::Gate;
    frames(1);

    // The axis is held long enough to count as braking, but step 2 is not due while message 1
    // waits, so x must still be 1 further down.
    hub->Vertical = -1;  // braking first is out of order
    seconds(1);
    hub->Vertical = 0.8f;
    seconds(0.3f);  // a tap is not a hold
    // Releasing for one frame restarts the hold: 0.3 s before it and 0.3 s after do not add up.
    // Only the further 0.3 s, which makes 0.6 s without a break, completes the step.
    hub->Vertical = 0;
    frames(1);
    hub->Vertical = 0.8f;
    seconds(0.3f);
    EXPECT_EQ(tutorial->x, 1);
    seconds(0.3f);
    EXPECT_EQ(tutorial->x, 2);

    seconds(3.1f);
    game::GameManager::Instance().gameComplete = true;  // paused: no input counts
    hub->Vertical = -1;
    seconds(1);
    EXPECT_EQ(tutorial->x, 2);
    game::GameManager::Instance().gameComplete = false;
    // With the axis back at zero, the rear brake flag alone has to satisfy the Brake step.
    hub->rearBrakeOn = true;
    hub->Vertical = 0;
    seconds(0.6f);
    EXPECT_EQ(tutorial->x, 3);

    seconds(3.1f);
    engine::SceneObject& stranger = make("Stranger");
    auto& strangerBox = stranger.addComponent<engine::BoxCollider>();
    finishStep.onTriggerEnter(strangerBox);
    EXPECT_TRUE(messages[2]->activeSelf());
    // The same call that did nothing for the untagged stranger now closes message 3, because this
    // collider's object carries the player tag. x ends at 4, one past the last message.
    finishStep.onTriggerEnter(*playerCollider);
    EXPECT_FALSE(messages[2]->activeSelf());
    EXPECT_EQ(tutorial->x, 4);
}

TEST(TutorialStepRules, BoostIsTheFullThrottleKeyNotTheHeldAxis) {
    game::controlHub hub;
    // 1 / 1.112 is about 0.899, enough for Throttle but short of what Boost asks for.
    hub.Vertical = 1.0f / 1.112f;  // the forward axis held fully
    EXPECT_TRUE(game::TutorialStep::doing(game::TutorialAction::Throttle, hub));
    EXPECT_FALSE(game::TutorialStep::doing(game::TutorialAction::Boost, hub));
    hub.Vertical = 1;
    EXPECT_TRUE(game::TutorialStep::doing(game::TutorialAction::Boost, hub));
}

}  // namespace
