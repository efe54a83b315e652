// The simple rider on the blue sport bike, and the celebration rider's dressing.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "game/Game.h"
#include "game/rider/BikeAnimation2.h"
#include "game/rider/danceEnd.h"
#include "game/state/GameManager.h"
#include "tests/game/bike/BikeRig.h"

namespace game::test {
namespace {

using engine::AvatarIKGoal;
using engine::Vec3;

// SetUp spawns the bike at the origin, then looks up its SimpleRider child and keeps that object's
// two components. Its ASSERTs end a test before the body runs when something is absent, so the
// tests use simple and animator without checking them.
struct BikeAnimation2Test : ::testing::Test {
    BikeRig rig;
    BikeAnimation2* simple = nullptr;
    engine::Animator* animator = nullptr;
    void SetUp() override {
        registerAllTypes();  // the gameplay bikes carry audio, stunts and level components too
        ASSERT_TRUE(rig.spawnTemplate(Vec3(0), 0, "prefabs/bikes/SportBike_Blue.json")) << rig.loadErrors;
        engine::SceneObject* player =
            rig.bike->transform().find("SimpleRider") ? &rig.bike->transform().find("SimpleRider")->object() : nullptr;
        ASSERT_NE(player, nullptr);
        simple = player->getComponent<BikeAnimation2>();
        animator = player->getComponent<engine::Animator>();
        ASSERT_TRUE(simple && animator);
    }
    // Searches afresh on each call, from simple->player downwards, so a test sees the rider's
    // bodies and not the whole bike's.
    std::vector<engine::RigidBody*> bodies() const {
        std::vector<engine::RigidBody*> out;
        simple->player->getComponentsInChildren<engine::RigidBody>(out);
        return out;
    }
};

TEST_F(BikeAnimation2Test, HoldsTheRiderInHisRestPoseWithHisRagdollPassive) {
    // Taken before the first ride step, so the comparison after two seconds of full throttle is
    // against the pose the prefab loaded with.
    const Vec3 rest = simple->player->transform().localPosition();
    rig.hub->Vertical = 1;
    rig.ride(2.0f);
    EXPECT_LT(glm::length(simple->player->transform().localPosition() - rest), 1e-5f);
    ASSERT_EQ(bodies().size(), 11u);
    for (engine::RigidBody* b : bodies()) EXPECT_TRUE(b->isKinematic()) << b->object().name;
    std::vector<engine::Collider*> colliders;
    simple->player->getComponentsInChildren<engine::Collider>(colliders);
    for (engine::Collider* c : colliders) EXPECT_FALSE(c->enabled()) << c->object().name;
    // The hands and feet sit on their four points.
    engine::Transform& t = simple->player->transform();
    const char* ends[] = {"root/Hips/Spine/Chest/rShoulder/rArm/rForearm/rHand",
                          "root/Hips/Spine/Chest/lShoulder/lArm/lForearm/lHand", "root/Hips/rUpperLeg/rLeg/rFoot",
                          "root/Hips/lUpperLeg/lLeg/lFoot"};
    // Paired by index with ends, so both arrays must keep the order right hand, left hand, right
    // foot, left foot.
    const engine::Ref<engine::SceneObject>* points[] = {&simple->IKPoints.rightHand, &simple->IKPoints.leftHand,
                                                        &simple->IKPoints.rightFoot, &simple->IKPoints.leftFoot};
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(glm::length(t.find(ends[i])->position() - (*points[i])->transform().position()), 0.01f) << ends[i];
}

TEST_F(BikeAnimation2Test, SwitchedOffIKZeroesOnlyTheRightHand) {
    rig.ride(0.1f);
    simple->ikActive = false;
    // Called by hand straight after the flag changes; no frame runs in between, so the weights
    // read below are what this one call left.
    simple->IKStep();
    EXPECT_FLOAT_EQ(animator->getIKPositionWeight(AvatarIKGoal::RightHand), 0);
    EXPECT_FLOAT_EQ(animator->getIKRotationWeight(AvatarIKGoal::RightHand), 0);
    for (AvatarIKGoal g : {AvatarIKGoal::LeftHand, AvatarIKGoal::RightFoot, AvatarIKGoal::LeftFoot}) {
        EXPECT_FLOAT_EQ(animator->getIKPositionWeight(g), 1);
        EXPECT_FLOAT_EQ(animator->getIKRotationWeight(g), 1);
    }
}

TEST_F(BikeAnimation2Test, TheRagdollSwitchFlipsBodiesAndCollidersAndNeverPushesTheBike) {
    // The argument reads backwards from the name: true sets the bodies free to move, false makes
    // them kinematic again.
    simple->DisableRagdoll(true);
    for (engine::RigidBody* b : bodies()) {
        EXPECT_FALSE(b->isKinematic());
        // A freed body starts out touching the bike, so without the ignored pair the contact would
        // shove the bike.
        EXPECT_TRUE(b->ignoresCollisionWith(*rig.body));
    }
    simple->DisableRagdoll(false);
    for (engine::RigidBody* b : bodies()) EXPECT_TRUE(b->isKinematic());
}

TEST(danceEndTest, DressesTheCelebrationForTheChosenBike) {
    engine::App app;
    engine::Scene& s = app.scene();
    engine::SceneObject& red = s.createObject("Red");
    engine::SceneObject& blue = s.createObject("Blue");
    red.setActive(false);
    blue.setActive(false);
    engine::SceneObject& suit = s.createObject("Suit");
    auto& renderer = suit.addComponent<engine::MeshRenderer>();
    // Used as a zero-based index: 1 picks the second entry of both bikes and materials, the blue
    // ones.
    GameManager::Instance().CurrentPlayer = 1;
    engine::SceneObject& dancer = s.createObject("Dancer");
    // Inactive while the component is added and its fields are filled, so that the activation
    // further down finds them complete.
    dancer.setActive(false);
    danceEnd& d = dancer.addComponent<danceEnd>();
    d.bikes = {&red, &blue};
    d.materials = {engine::Color{1, 0, 0, 1}, engine::Color{0, 0, 1, 1}};
    d.meshRenderer = &renderer;
    dancer.setActive(true);
    EXPECT_TRUE(blue.activeSelf());
    EXPECT_FALSE(red.activeSelf());
    EXPECT_EQ(renderer.material.color, (engine::Color{0, 0, 1, 1}));

    engine::LogCapture log;
    // Both lists have two entries, so 5 has no match. Switching the dancer off and on makes the
    // component choose again, which is when it logs.
    GameManager::Instance().CurrentPlayer = 5;
    dancer.setActive(false);
    dancer.setActive(true);
    EXPECT_TRUE(log.contains("danceEnd on 'Dancer': no showcase bike or colour for bike 5"));
    // The manager is reached through a shared instance, so the out-of-range choice must not stay
    // behind for later tests.
    GameManager::Instance().CurrentPlayer = 1;
}

}  // namespace
}  // namespace game::test
