// BikerAnim's rules on the shipped rider: the speed layers and their 15 km/h boundary, the lean
// and shift steps, the comeback, the look target, and the ragdoll's launch and restart.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "tests/game/rider/RiderFixture.h"

namespace game::test {
namespace {

using engine::Vec3;
namespace math = engine::math;

// Gives each test its own rider, already one frame old, so values a test writes afterwards are not
// overwritten by start-up. A failed load ends the test in SetUp, before animator is used.
struct BikerAnimTest : ::testing::Test {
    RiderFixture f;
    void SetUp() override {
        ASSERT_TRUE(f.ok()) << f.loadErrors;
        f.frames();  // start-up
    }
    float layer(int i) const { return f.animator->getLayerWeight(i); }
};

TEST_F(BikerAnimTest, SpeedRoundsToATenthHalvesToEven) {
    struct Row {
        float kmh;
        float expected;
    } rows[] = {{15.05f, 15.0f}, {15.15f, 15.2f}, {0.04f, 0.0f}, {14.96f, 15.0f}};
    for (const Row& r : rows)
        EXPECT_FLOAT_EQ(BikerAnim::roundedSpeedKmh(Vec3(0, 0, r.kmh / 3.6f)), r.expected) << r.kmh;
}

TEST_F(BikerAnimTest, SpeedLayersFollowTheFifteenKmhBoundary) {
    // Before each row: layer 2 on, layer 3 at 0.3, playback 0.5, so each case shows what it wrote.
    struct Row {
        const char* name;
        float kmh;
        bool reversing;
        float rpm;
        float rollDegrees;
        // A value of -1 selects the default in RiderFixture::ride, which then reports kmh as the
        // bike's speed.
        float bikeSpeed;
        // The expected layer 3 weight in the upright slow rows fits 1 - kmh / 15: 1 at a
        // standstill, 0.5 at 7.5 and 0 at 15. The two rows that really reverse fit bikeSpeed / 3
        // for the value sent, 6 giving 2 and 1.5 giving 0.5, with playback the same number capped
        // at 1.
        float layer2, layer3, playback, reverseSent;
    } rows[] = {
        {"exactly 15 is slow", 15.0f, false, 2000, 0, -1, 1, 0, 0.5f, 0},
        {"15.05 rounds to 15", 15.05f, false, 2000, 0, -1, 1, 0, 0.5f, 0},
        {"15.1 is fast", 15.1f, false, 2000, 0, -1, 0, 0, 1, 0},
        {"fast only under power", 15.1f, false, -50, 0, -1, 1, 0.3f, 0.5f, 0},
        {"standstill upright", 0, false, 0, 0, -1, 1, 1, 0.5f, 0},
        {"7.5 km/h upright", 7.5f, false, 2000, 0, -1, 1, 0.5f, 0.5f, 0},
        {"standstill rolled 12 degrees keeps layer 3", 0, false, 0, 12, -1, 1, 0.3f, 0.5f, 0},
        {"rolled 8 degrees the other way is upright", 0, false, 0, -8, -1, 1, 1, 0.5f, 0},
        {"reversing slowly sends 2, plays at 1", 1.6f, true, -100, 0, 6, 1, 0, 1, 2},
        {"reversing at walking pace plays slower", 1.6f, true, -100, 0, 1.5f, 1, 0, 0.5f, 0.5f},
        {"reverse needs the engine turning back", 1.6f, true, -1, 0, 6, 1, 0.3f, 0.5f, 0},
    };
    for (const Row& r : rows) {
        // The rows share one rider, so these four values must be put back each time; otherwise a
        // row expecting "unchanged" would see the previous row's result.
        f.animator->setLayerWeight(rider::kReverseLayer, 1);
        f.animator->setLayerWeight(rider::kSlowSpeedLayer, 0.3f);
        f.animator->speed = 0.5f;
        f.animator->setFloat("reverseSpeed", 0);
        // The heading of 30 degrees stays the same in every row, so only the roll can account for
        // a difference between upright and rolled.
        f.bike->transform().setLocalEulerAngles(Vec3(0, 30, r.rollDegrees));
        f.ride(r.kmh, r.reversing, r.rpm, r.bikeSpeed);
        f.frames();
        EXPECT_FLOAT_EQ(layer(rider::kReverseLayer), r.layer2) << r.name;
        EXPECT_NEAR(layer(rider::kSlowSpeedLayer), r.layer3, 1e-5f) << r.name;
        EXPECT_FLOAT_EQ(f.animator->speed, r.playback) << r.name;
        EXPECT_FLOAT_EQ(f.animator->getFloat("reverseSpeed"), r.reverseSent) << r.name;
    }
}

// Each row sets the controls and the starting values, runs some 0.02 s frames and compares the
// result. Steering at 8/s moves 0.16 a frame, so four frames would give 0.64 but stop at the
// stick's 0.5. Part throttle takes moveAlong from 0.5 to 0.3 in a single frame, where a 3/s step
// would reach only 0.44: it is a limit, not a step.
TEST_F(BikerAnimTest, LeanAndShiftStepTowardTheControls) {
    struct Row {
        const char* name;
        float h, v, hShift, vShift;
        float lean0, along0;
        int frames;
        float lean, along;
    } rows[] = {
        {"steer left at 8/s, capped at the stick", -0.5f, 0, 0, 0, 0, 0, 1, -0.16f, 0},
        {"steer left, capped", -0.5f, 0, 0, 0, 0, 0, 4, -0.5f, 0},
        {"weight right at 6/s", 0, 0, 1, 0, 0, 0, 2, 0.24f, 0},
        {"full throttle leaves moveAlong alone", 0, 1, 0, 0, 0, 0.5f, 10, 0, 0.5f},
        {"part throttle pulls it down to the throttle", 0, 0.3f, 0, 0, 0, 0.5f, 1, 0, 0.3f},
        {"brake pulls back at 3/s", 0, -1, 0, 0, 0, 0, 2, 0, -0.12f},
        {"weight forward at 3/s", 0, 0, 0, 0.5f, 0, 0, 1, 0, 0.06f},
        {"released, moveAlong returns at 2/s", 0, 0, 0, 0, 0, 0.5f, 5, 0, 0.3f},
        {"released, lean returns at 6/s", 0, 0, 0, 0, 1, 0, 5, 0.4f, 0},
    };
    for (const Row& r : rows) {
        // All four controls are written in every row, zeros included, so that no input carries
        // over from the row before.
        f.hub->Horizontal = r.h;
        f.hub->Vertical = r.v;
        f.hub->HorizontalMassShift = r.hShift;
        f.hub->VerticalMassShift = r.vShift;
        f.anim->bikerLeanAngle = r.lean0;
        f.anim->bikerMoveAlong = r.along0;
        f.frames(r.frames);
        EXPECT_NEAR(f.anim->bikerLeanAngle, r.lean, 1e-5f) << r.name;
        EXPECT_NEAR(f.anim->bikerMoveAlong, r.along, 1e-5f) << r.name;
        // Rows that only move the rider along the bike have no lean to compare with the animator's
        // parameter.
        if (r.h != 0 || r.hShift != 0 || r.lean0 != 0) {
            EXPECT_NEAR(f.animator->getFloat("lean"), f.anim->bikerLeanAngle, 1e-5f) << r.name;
        }
    }
}

TEST_F(BikerAnimTest, WithoutInputLeanComesToRestWithinOneStepOfZero) {
    // One step is 6 x 0.02 = 0.12: a lean of 0.05 steps below 0 and straight back, every frame.
    f.anim->bikerLeanAngle = 0.05f;
    f.anim->bikerMoveAlong = -0.03f;  // 2 x 0.02 = 0.04 a step: up to 0.01, then it stays there
    // The count has to be even: the lean alternates between -0.07 and 0.05, and an odd number of
    // frames would end on -0.07.
    f.frames(20);
    EXPECT_NEAR(f.anim->bikerLeanAngle, 0.05f, 1e-5f);
    EXPECT_NEAR(f.anim->bikerMoveAlong, 0.01f, 1e-5f);
    f.anim->bikerLeanAngle = 1;
    // From 1, eight steps of 0.12 reach 0.04, and then the lean alternates between -0.08 and 0.04.
    // Fifty frames end on 0.04; an odd count would fail the lower bound.
    f.frames(50);
    EXPECT_GE(f.anim->bikerLeanAngle, 0.0f);
    EXPECT_LT(f.anim->bikerLeanAngle, 0.12f);
}

TEST_F(BikerAnimTest, LooksAtTheNearPointOfInterestOnlyWhileItIsActive) {
    engine::SceneObject& poi = f.app.scene().createObject("Poi");
    poi.transform().setPosition(Vec3(0, 1, 3));
    f.anim->poi01 = &poi;
    f.anim->distanceToPoi = 5;
    f.frames();
    EXPECT_EQ(f.anim->lookPoint.get(), &poi);
    poi.setActive(false);
    f.frames();
    EXPECT_EQ(f.anim->lookPoint.get(), f.anim->camPoint.get());
    poi.setActive(true);
    // Being active is not enough: with the distance at 1 instead of 5 the rider looks at the
    // camera point again.
    f.anim->distanceToPoi = 1;
    f.frames();
    EXPECT_EQ(f.anim->lookPoint.get(), f.anim->camPoint.get());
}

TEST_F(BikerAnimTest, HandsReachTheGripsAtEverySteeringAngle) {
    engine::Transform* lHand = f.rider->transform().find("root/Hips/Spine/Chest/lShoulder/lArm/lForearm/lHand");
    engine::Transform* rHand = f.rider->transform().find("root/Hips/Spine/Chest/rShoulder/rArm/rForearm/rHand");
    ASSERT_TRUE(lHand && rHand);
    // The grips turn with the handlebar about the fork's axis (20 degrees at most, at a standstill);
    // the rider leans into the turn.
    for (float steer : {-20.0f, -10.0f, 0.0f, 10.0f, 20.0f}) {
        // Each grip's offset from this pivot is turned and added back, which keeps its distance
        // from the pivot. At 0 degrees the result is the resting place that RiderFixture gives the
        // hand target.
        const Vec3 pivot(0, 0.645f, 0.966f);
        const engine::Quat turn = math::fromEuler(0, steer, 0);
        f.anim->IK_leftHandTarget->transform().setLocalPosition(pivot +
                                                                turn * (Vec3(-0.3365f, 0.645f, 0.828f) - pivot));
        f.anim->IK_rightHandTarget->transform().setLocalPosition(pivot +
                                                                 turn * (Vec3(0.3365f, 0.645f, 0.828f) - pivot));
        // Maps 20 degrees to full stick, so the lean goes the same way as the bar.
        f.hub->Horizontal = steer / 20.0f;
        // The largest change is from 0 to -1 on the first pass; at 0.16 a frame it takes seven
        // frames, so ten let the lean settle before the hands are measured.
        f.frames(10);
        EXPECT_LT(glm::length(lHand->position() - f.anim->IK_leftHandTarget->transform().position()), 0.01f) << steer;
        EXPECT_LT(glm::length(rHand->position() - f.anim->IK_rightHandTarget->transform().position()), 0.01f) << steer;
    }
}

TEST_F(BikerAnimTest, WithoutTheFakeJointTheRiderIsInert) {
    // Removed after start-up. Full steering and a crash are then both applied, either of which
    // would otherwise show at once as a lean or a launch.
    f.anim->fakeCharPhysJoint.reset();
    f.hub->Horizontal = 1;
    f.bc->crashed = true;
    f.frames(5);
    EXPECT_FLOAT_EQ(f.anim->bikerLeanAngle, 0);
    EXPECT_FALSE(f.anim->ragdollLaunched);
}

TEST_F(BikerAnimTest, TheRiderCopiesTheFakeJointsLocalRotation) {
    engine::Transform& joint = f.anim->fakeCharPhysJoint->transform();
    engine::Transform& rider = f.rider->transform();
    // Every frame ends with the joint's rotation on the rider, by way of Euler angles, however
    // the two were moved (a copy skipped while nothing moved must not keep a stale value).
    struct Row {
        // The rows build on one another: "nothing moved" checks the frame after the first turn, so
        // their order matters.
        const char* what;
        Vec3 joint;  // set on the joint before the frame, unless NaN
        Vec3 rider;  // set on the rider before the frame, unless NaN
    } rows[] = {
        {"the joint turned", {5, 0, 10}, {NAN, 0, 0}},
        {"nothing moved", {NAN, 0, 0}, {NAN, 0, 0}},
        {"the joint turned again", {-3, 0, 20}, {NAN, 0, 0}},
        {"the rider turned by something else", {NAN, 0, 0}, {0, 40, 0}},
        {"both", {1, 2, 3}, {4, 5, 6}},
    };
    for (const Row& r : rows) {
        if (!std::isnan(r.joint.x)) joint.setLocalEulerAngles(r.joint);
        if (!std::isnan(r.rider.x)) rider.setLocalEulerAngles(r.rider);
        f.frames();
        // Built by the same trip through Euler angles as the rider's rotation, because the
        // comparison below is exact and a direct copy of the quaternion could differ in the last
        // bits.
        const engine::Quat want = glm::normalize(math::fromEuler(math::toEuler(joint.localRotation())));
        EXPECT_EQ(rider.localRotation(), want) << r.what;
    }
    // Ties the result to the last row's known angles, since the loop compares the rider only with
    // the joint itself.
    EXPECT_NEAR(math::angleBetween(rider.localRotation(), math::fromEuler(1, 2, 3)), 0, 0.01f);
}

TEST_F(BikerAnimTest, ACrashLaunchesOneRagdollInTheRidersPoseAndRestartBringsHimBack) {
    f.hub->Horizontal = 1;
    f.frames(10);  // leaning right
    const char* chest = "root/Hips/Spine/Chest";
    // Read before the crash. Ten frames at full stick have already brought the lean to its limit,
    // so the pose hardly changes in the frame that launches the copy.
    const engine::Quat pose = f.rider->transform().find(chest)->localRotation();
    f.bc->crashed = true;
    f.frames();
    EXPECT_TRUE(f.anim->ragdollLaunched);
    EXPECT_EQ(f.ragdollCopies(), 1);
    EXPECT_FALSE(f.hipsActive());
    engine::SceneObject* copy = f.app.find(rider::kRagdollCopyName);
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(math::angleBetween(copy->transform().find(chest)->localRotation(), pose), 0, 0.5f);
    EXPECT_LT(glm::length(copy->transform().position() - f.rider->transform().position()), 1e-4f);

    // A second crash flag, a crash while a copy lies there, and the bike's own reset all leave one copy.
    f.anim->createRagDoll();
    // Clearing the flag and raising it again makes a new crash while ragdollLaunched is still set;
    // only a restart allows another copy.
    f.bc->crashed = false;
    f.frames();
    f.bc->crashed = true;
    f.frames(3);
    EXPECT_EQ(f.ragdollCopies(), 1);
    EXPECT_FALSE(f.hipsActive());

    // Must be cleared along with the restart, or the crash still flagged would launch a new copy.
    // The fixture's controller is switched off, so the test does it.
    f.bc->crashed = false;  // the restart clears it in the bike's step
    f.hub->restartBike = true;
    f.frames();
    f.hub->restartBike = false;
    f.frames();
    EXPECT_EQ(f.ragdollCopies(), 0);
    EXPECT_TRUE(f.hipsActive());
    EXPECT_FALSE(f.anim->ragdollLaunched);

    // Restart with no copy lying about reactivates the rider all the same.
    f.rider->transform().find(rider::kHips)->object().setActive(false);
    // The hips were switched off by hand and no crash came before, so only the restart itself can
    // bring them back.
    f.hub->restartBike = true;
    f.frames();
    EXPECT_TRUE(f.hipsActive());
}

// Differs from the launching tests only in the bike's name. It is a plain TEST because the name
// has to go to the fixture's constructor.
TEST(BikerAnimOtherBikeTest, ABikeNotNamedRigidBikeNeverLaunchesARagdoll) {
    RiderFixture f("SportBike");
    ASSERT_TRUE(f.ok()) << f.loadErrors;
    f.bc->crashed = true;
    f.frames(5);
    EXPECT_FALSE(f.anim->ragdollLaunched);
    EXPECT_EQ(f.ragdollCopies(), 0);
}

TEST_F(BikerAnimTest, AMissingRagdollTemplateLeavesTheRiderOnTheBikeWithAWarning) {
    engine::LogCapture log;
    // An empty reference stands for the missing template. The launch is still marked as done, so
    // three crashed frames give one warning, not three.
    f.anim->ragDoll = engine::PrefabRef();
    f.bc->crashed = true;
    f.frames(3);
    EXPECT_TRUE(f.anim->ragdollLaunched);
    EXPECT_TRUE(f.hipsActive());
    EXPECT_EQ(f.ragdollCopies(), 0);
    EXPECT_EQ(log.count(engine::LogLevel::Warning,
                        "BikerAnim on 'Rider(Clone)': no ragdoll template, the rider stays on the bike"),
              1);
}

}  // namespace
}  // namespace game::test
