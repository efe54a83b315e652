// Checkpoints and finish points against the real gameplay controller.
#include "game/level_objects/checkPoint.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tests/game/level_objects/LevelFixture.h"

namespace {

using engine::Vec3;

// Runs three gates, two checkpoints and a finish, through the real controller and checks what each
// pass changes. SetUp builds the scene, gates, put-back places, controller and bike, then runs one
// frame. A pass goes from the gate's onTriggerEnter to the controller, which takes the put-back
// place, advances finishCount and switches the gate's object off. Tests mostly call pass instead
// of moving the bike, so they control when a gate is entered; the last one lets physics deliver
// the entry.
struct CheckPointTest : ::testing::Test, game::test::LevelFixture {
    game::checkPoint* first = nullptr;   // objective 1, a checkpoint
    game::checkPoint* second = nullptr;  // objective 2, a checkpoint
    game::checkPoint* finish = nullptr;  // objective 3, the finish point
    engine::SceneObject* place1 = nullptr;
    engine::SceneObject* placeFinish = nullptr;

    void SetUp() override {
        buildScene();
        engine::SceneObject& g1 = gate("Checkpoint1", Vec3(0, 1, 20));
        engine::SceneObject& g2 = gate("Checkpoint2", Vec3(0, 1, 40));
        engine::SceneObject& g3 = gate("Finish", Vec3(0, 1, 60));
        place1 = &make("ResetPlace1", levelRoot);
        place1->transform().setPosition(Vec3(0, 0.5f, 21));
        placeFinish = &make("ResetPlaceFinish", levelRoot);
        placeFinish->transform().setPosition(Vec3(0, 0.5f, 61));
        first = &g1.addComponent<game::checkPoint>();
        first->resetPosition = place1;
        second = &g2.addComponent<game::checkPoint>();  // no put-back placement
        finish = &g3.addComponent<game::checkPoint>();
        finish->finishPoint = true;
        finish->resetPosition = placeFinish;
        // The order of this list is the order of the objectives, so g1 is the one that is open
        // when the run begins.
        buildController({&g1, &g2, &g3});
        buildBike();
        frames(1);
    }
    // Enters the gate as the player would, with the collider the checkpoint accepts, but without
    // needing the bike to be there.
    void pass(game::checkPoint& cp) { cp.onTriggerEnter(*playerCollider); }
};

TEST_F(CheckPointTest, FirstPassStoresThePlaceShowsTheNoticeChimesAndAdvances) {
    // These starting values give the later checks their meaning: the count must go from 1 to 2 and
    // the place from spawn to place1.
    ASSERT_EQ(controller->finishCount(), 1);
    ASSERT_EQ(controller->resetPosition.get(), spawn);
    pass(*first);
    EXPECT_TRUE(first->checkPointClear);
    EXPECT_EQ(controller->resetPosition.get(), place1);
    EXPECT_TRUE(pickCheckpoint->activeSelf());
    EXPECT_TRUE(pressSound->isPlaying());
    EXPECT_EQ(controller->finishCount(), 2);
    EXPECT_FALSE(first->object().activeSelf());  // the chain switched objective 1 off
    EXPECT_TRUE(second->object().activeSelf());
}

TEST_F(CheckPointTest, ASecondPassThroughAClearedCheckpointChangesNothing) {
    pass(*first);
    // Everything the first pass changed is set back by hand, apart from the count, so any effect
    // of the second pass would show.
    pickCheckpoint->setActive(false);
    pressSound->stop();
    controller->resetPosition = spawn;
    // The controller switched the gate off; a scene may switch it on again, which reopens nothing.
    first->object().setActive(true);
    pass(*first);
    EXPECT_FALSE(pickCheckpoint->activeSelf());
    EXPECT_FALSE(pressSound->isPlaying());
    EXPECT_EQ(controller->resetPosition.get(), spawn);
    EXPECT_EQ(controller->finishCount(), 2);
}

TEST_F(CheckPointTest, WithoutAPutBackPlaceItStillChimesAndAdvances) {
    pass(*first);
    // With the first chime stopped, a playing sound can only come from the second gate.
    pressSound->stop();
    pass(*second);
    EXPECT_EQ(controller->resetPosition.get(), place1);  // left as it was
    EXPECT_TRUE(pressSound->isPlaying());
    EXPECT_EQ(controller->finishCount(), 3);
    EXPECT_TRUE(finish->object().activeSelf());
}

TEST_F(CheckPointTest, AnotherTagIsLoggedAndIgnored) {
    engine::SceneObject& rock = make("Rock");
    rock.tag = "Untagged";
    auto& box = rock.addComponent<engine::BoxCollider>();
    // The capture starts before the call so that the line naming the rejected tag is caught.
    engine::LogCapture log;
    first->onTriggerEnter(box);
    EXPECT_EQ(log.count("Untagged"), 1);
    EXPECT_FALSE(first->checkPointClear);
    EXPECT_EQ(controller->finishCount(), 1);
    EXPECT_FALSE(pickCheckpoint->activeSelf());
}

TEST_F(CheckPointTest, TheFinishStoresThePlaceShowsNoNoticeStopsTheBikeAndEndsTheRun) {
    controller->GameWinDelay = 1;  // the result's slow motion starts after it
    controller->StartGame();
    ASSERT_FALSE(body->isKinematic());
    pass(*first);
    pass(*second);
    pickCheckpoint->setActive(false);
    // The count still stands at 3 after both checkpoints, so the drop to 2 below belongs to the
    // finish alone.
    ASSERT_EQ(game::GameManager::Instance().Objectives, 3);
    pass(*finish);
    EXPECT_EQ(controller->resetPosition.get(), placeFinish);
    EXPECT_FALSE(pickCheckpoint->activeSelf());
    EXPECT_TRUE(game::GameManager::Instance().gameComplete);
    EXPECT_EQ(game::GameManager::Instance().Objectives, 2);  // the task was reported complete
    EXPECT_FALSE(finish->object().activeSelf());
    // The bike stops a moment after the finish, not at once: still dynamic at 0.24 s, kinematic by
    // 0.34 s. The result screen follows the separate GameWinDelay of 1 s, so it is hidden at 0.34
    // s and shown by 1.04 s.
    seconds(0.24f);
    EXPECT_FALSE(body->isKinematic());
    seconds(0.1f);
    EXPECT_TRUE(body->isKinematic());
    EXPECT_FALSE(levelComplete->activeSelf());
    seconds(0.7f);
    EXPECT_TRUE(levelComplete->activeSelf());
}

TEST_F(CheckPointTest, TheBikeDrivingThroughTheGateIsATriggerEntry) {
    // The gate is on; the body moves along +z through it under its own velocity.
    body->setVelocity(Vec3(0, 0, 20));
    // At 20 m/s this covers at most 30 m, enough to cross the gate at z = 20. The count of 2 also
    // requires that the gate at z = 40 was not reached.
    seconds(1.5f);
    EXPECT_TRUE(first->checkPointClear);
    EXPECT_EQ(controller->finishCount(), 2);
    EXPECT_EQ(controller->resetPosition.get(), place1);
}

}  // namespace
