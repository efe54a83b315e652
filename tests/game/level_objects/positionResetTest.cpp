// The fall detector against the real gameplay controller's put-back.
#include "game/level_objects/positionReset.h"

#include <gtest/gtest.h>

#include "tests/game/level_objects/LevelFixture.h"

namespace {

using engine::Vec3;

// Checks that touching a fall volume returns the bike to its spawn after a delay. The detector
// sits on the bike; a trigger with the matching tag sets fallen and shows the notice, and a
// sequence then waits waitForReset plus 3.5 s before the put-back. The fallen flag is shared by
// both ends: it blocks a second sequence, and the sequence needs it still set when it finishes.
// The bike starts 80 m out, so putBack is false until something moves it.
struct PositionResetTest : ::testing::Test, game::test::LevelFixture {
    game::positionReset* detector = nullptr;
    engine::BoxCollider* fallVolume = nullptr;
    engine::BoxCollider* secondFallVolume = nullptr;
    const Vec3 away{0, 1, 80};

    void SetUp() override {
        buildScene();
        engine::SceneObject& goal = gate("Goal", Vec3(0, 1, 200));
        buildController({&goal});
        buildBike(away);
        detector = &bike->addComponent<game::positionReset>();
        detector->tagTOFall = "fall";
        detector->waitForReset = 1;
        fallVolume = &volume("FallVolume");
        secondFallVolume = &volume("FallVolume2");
        // The run is started here because the put-back belongs to the controller's running game;
        // the frame after it lets the new objects settle in.
        controller->StartGame();
        frames(1);
    }
    engine::BoxCollider& volume(const char* name) {
        engine::SceneObject& o = make(name, levelRoot);
        o.tag = "fall";
        auto& box = o.addComponent<engine::BoxCollider>();
        box.setIsTrigger(true);
        return box;
    }
    // Compares with a 1 mm tolerance, since the position may pick up rounding on its way through
    // the transform.
    bool putBack() const { return glm::length(bike->transform().position() - spawn->transform().position()) < 1e-3f; }
    void moveAway() { bike->transform().setPosition(away); }
};

TEST_F(PositionResetTest, AFallShowsTheNoticeAndPutsTheBikeBackAfterBothWaits) {
    detector->onTriggerEnter(*fallVolume);
    EXPECT_TRUE(detector->fallen);
    EXPECT_TRUE(resetTrigger->activeSelf());
    EXPECT_TRUE(resetTrigger->getComponent<engine::TweenAnimation>()->playing());
    // The waits are 1 s and 3.5 s, so the put-back is due at 4.5 s: not yet at 4.4 s, done by 4.6
    // s.
    seconds(4.4f);
    EXPECT_FALSE(putBack());
    seconds(0.2f);
    EXPECT_TRUE(putBack());
    EXPECT_TRUE(body->isKinematic());
    EXPECT_FALSE(resetTrigger->activeSelf());
}

TEST_F(PositionResetTest, TwoFallVolumesInQuickSuccessionGiveOneNoticeAndOnePutBack) {
    detector->onTriggerEnter(*fallVolume);
    seconds(0.5f);
    detector->onTriggerEnter(*secondFallVolume);
    seconds(4.2f);
    ASSERT_TRUE(putBack());
    EXPECT_FALSE(detector->fallen);  // the put-back cleared the latch
    moveAway();
    // A sequence of its own for the second volume would have ended at 0.5 + 4.5 = 5 s. The bike
    // was moved away at 4.7 s and is watched until 6.2 s, so such a put-back would be seen.
    seconds(1.5f);
    EXPECT_FALSE(putBack());
    EXPECT_FALSE(resetTrigger->activeSelf());
}

TEST_F(PositionResetTest, AFallAfterAPutBackStartsItsOwnPutBack) {
    detector->onTriggerEnter(*fallVolume);
    seconds(4.7f);
    ASSERT_TRUE(putBack());
    seconds(1.1f);  // the bike is dynamic again
    moveAway();
    detector->onTriggerEnter(*fallVolume);
    EXPECT_TRUE(detector->fallen);
    seconds(4.7f);
    EXPECT_TRUE(putBack());
}

TEST_F(PositionResetTest, NoFirstWaitStillWaitsThreeAndAHalfSeconds) {
    detector->waitForReset = 0;
    detector->onTriggerEnter(*fallVolume);
    seconds(3.4f);
    EXPECT_FALSE(putBack());
    seconds(0.2f);
    EXPECT_TRUE(putBack());
}

TEST_F(PositionResetTest, APauseDuringTheWaitDelaysThePutBack) {
    detector->onTriggerEnter(*fallVolume);
    seconds(1.0f);
    engine::Time::timeScale = 0;
    // Two paused seconds add nothing to the wait. Game time reaches 1.0 + 3.4 = 4.4 s at the first
    // check and 4.6 s at the second, around the limit of 4.5.
    seconds(2.0f);
    engine::Time::timeScale = 1;
    seconds(3.4f);
    EXPECT_FALSE(putBack());
    seconds(0.2f);
    EXPECT_TRUE(putBack());
}

TEST_F(PositionResetTest, AnEarlierPutBackEndsTheSequenceQuietly) {
    detector->onTriggerEnter(*fallVolume);
    seconds(1.0f);
    // The sequence is still running here. It looks at this flag when its waits end, at 4.5 s, and
    // with the flag cleared leaves the bike alone.
    detector->fallen = false;  // somebody else put the bike back
    seconds(4.0f);
    EXPECT_FALSE(putBack());
}

TEST_F(PositionResetTest, AnotherTagDoesNothing) {
    // "Fall" differs from the detector's tag only in its capital, so the match must be exact.
    for (const char* tag : {"Fall", "barrier", "PlayerCollider"}) {
        fallVolume->object().tag = tag;
        detector->onTriggerEnter(*fallVolume);
        EXPECT_FALSE(detector->fallen) << tag;
    }
    EXPECT_FALSE(resetTrigger->activeSelf());
    seconds(5);
    EXPECT_FALSE(putBack());
}

TEST_F(PositionResetTest, TheBikeFallingIntoTheVolumeIsATriggerEntry) {
    // The volume is centred at y = -2 and 2 high, so its top is at -1, two metres below the bike's
    // position. The bike has to fall into it rather than start inside.
    fallVolume->object().transform().setPosition(away - Vec3(0, 3, 0));
    fallVolume->setSize(Vec3(20, 2, 20));
    body->setUseGravity(true);
    seconds(1.0f);
    EXPECT_TRUE(detector->fallen);
    EXPECT_TRUE(resetTrigger->activeSelf());
}

}  // namespace
