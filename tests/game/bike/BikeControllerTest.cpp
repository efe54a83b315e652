// BikeController on a physics scene. The body is held kinematic where a test needs the step's
// rules without the motion (the gameplay controller does the same; the step keeps running).
#include "game/bike/BikeController.h"

#include <gtest/gtest.h>

#include "engine/core/Device.h"
#include "engine/core/Time.h"
#include "engine/physics/Collision.h"
#include "game/bike/keyboardControls.h"
#include "tests/game/bike/BikeRig.h"

namespace {

using engine::Vec3;
using game::kKeyboardFullForward;
using game::test::BikeRig;

struct BikeControllerTest : ::testing::Test {
    BikeRig rig;
    BikeControllerTest() {
        engine::Device::overrideMemoryMB(4096);
        rig.spawn(Vec3(0, 0, 0));
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) rig.app.frame(engine::Time::fixedDeltaTime);
    }
    // Held still in the air at `height`: no ground under either wheel.
    void holdAt(float height, const Vec3& euler = Vec3(0)) {
        rig.body->setIsKinematic(true);
        rig.bike->transform().setPositionAndRotation(Vec3(0, height, 0), engine::math::fromEuler(euler));
    }
};

TEST_F(BikeControllerTest, StartUpScalesTheAuthoredValues) {
    step();
    EXPECT_FLOAT_EQ(rig.bc->EngineTorque, 22.0f * 20);
    EXPECT_FLOAT_EQ(rig.bc->frontBrakePower, 50.0f * 30);
    EXPECT_NEAR(rig.bc->wheelbase(), 1.4f, 1e-5f);
    EXPECT_EQ(rig.bc->m_body.get(), rig.body);
    EXPECT_TRUE(rig.body->interpolation());
    EXPECT_EQ(rig.body->inertiaTensor().z, 0.0f);
    EXPECT_TRUE(engine::math::approxEqual(rig.body->centerOfMass(), Vec3(0, 0.1f, 0)));
}

TEST_F(BikeControllerTest, TimeScaleFollowsTheDeviceClassOneSecondAfterStart) {
    struct Case {
        int mb;
        float scale;
    };
    for (Case c : {Case{2048, 2.0f}, Case{2049, 1.0f}}) {
        BikeRig r;
        engine::Device::overrideMemoryMB(c.mb);
        r.spawn();
        r.app.frame(0.02);
        r.ride(0.9f);
        EXPECT_EQ(engine::Time::timeScale, 1.0f) << c.mb;
        r.ride(0.2f);
        EXPECT_EQ(engine::Time::timeScale, c.scale) << c.mb;
        engine::Time::timeScale = 1.0f;
    }
}

TEST_F(BikeControllerTest, AtRestWithNoInputAllTorquesAreZero) {
    holdAt(0.47f);
    for (int i = 0; i < 5; ++i) {
        step();
        EXPECT_EQ(rig.front->motorTorque, 0.0f);
        EXPECT_EQ(rig.front->brakeTorque, 0.0f);
        EXPECT_EQ(rig.rear->motorTorque, 0.0f);
        EXPECT_EQ(rig.rear->brakeTorque, 0.0f);
    }
}

TEST_F(BikeControllerTest, ThrottleBands) {
    holdAt(0.47f);
    step();
    rig.hub->Vertical = kKeyboardFullForward;  // the forward axis held fully
    step();
    EXPECT_FLOAT_EQ(rig.rear->motorTorque, 440.0f * kKeyboardFullForward);
    EXPECT_NE(rig.body->angularDrag(), 20.0f);
    rig.hub->Vertical = 1;
    step();
    EXPECT_FLOAT_EQ(rig.rear->motorTorque, 1.2f * 440.0f);
    EXPECT_EQ(rig.body->angularDrag(), 20.0f);
    EXPECT_EQ(rig.front->brakeTorque, 0.0f);
}

TEST_F(BikeControllerTest, SteeringAtStandstillTurnsTheWheelAndKeepsTheRoll) {
    holdAt(0.47f, Vec3(0, 0, 0));
    step();
    rig.hub->Horizontal = 1;
    step();
    EXPECT_FLOAT_EQ(rig.bc->bikeSpeed, 0.0f);
    EXPECT_NEAR(rig.front->steerAngle, 20.0f, 1e-4f);
    EXPECT_NEAR(rig.roll(), 0.0f, 1e-3f);
    // The first step with no steering centres the wheel and uprights the bike.
    rig.bike->transform().setEulerAngles(Vec3(0, 30, 12));
    rig.hub->Horizontal = 0;
    step();
    EXPECT_EQ(rig.front->steerAngle, 0.0f);
    EXPECT_NEAR(rig.roll(), 0.0f, 1e-3f);
    EXPECT_NEAR(rig.bike->transform().eulerAngles().y, 30.0f, 1e-3f);
}

TEST_F(BikeControllerTest, RearSpringStiffensWithTheNoseUpAtFullThrottle) {
    struct Case {
        float pitch;
        float extra;
    };
    for (Case c : {Case{-10, 5000}, Case{-45, 20000}}) {
        holdAt(2.0f, Vec3(c.pitch, 0, 0));
        rig.rear->suspensionSpring.spring = 25000;
        rig.hub->Vertical = 1;
        step();
        EXPECT_NEAR(rig.rear->suspensionSpring.spring, 25000 + c.extra, 1.0f) << c.pitch;
    }
    // Nose down: neither stiffened nor relaxed.
    holdAt(2.0f, Vec3(10, 0, 0));
    rig.rear->suspensionSpring.spring = 27000;
    step();
    EXPECT_EQ(rig.rear->suspensionSpring.spring, 27000.0f);
    // Off the throttle it relaxes by 500 per step.
    rig.hub->Vertical = 0;
    step();
    EXPECT_EQ(rig.rear->suspensionSpring.spring, 26500.0f);
}

TEST_F(BikeControllerTest, FrontSpringCollapsesOnFirstStepThenRecovers) {
    holdAt(0.47f);
    step();  // start-up and the first step: collapse to 0, then +500
    EXPECT_EQ(rig.front->suspensionSpring.spring, 500.0f);
    step(39);
    EXPECT_EQ(rig.front->suspensionSpring.spring, 20000.0f);
}

TEST_F(BikeControllerTest, BrakeButtonInTheAirDoesNothing) {
    holdAt(5.0f);
    step(50);
    rig.hub->rearBrakeOn = true;
    rig.hub->Vertical = -1;
    step();
    EXPECT_TRUE(rig.bc->frontWheelInAir());
    EXPECT_EQ(rig.front->brakeTorque, 0.0f);
    EXPECT_EQ(rig.front->suspensionSpring.spring, 20000.0f);  // still recovering, not blocked
    auto* renderer = rig.bc->meshFrontWheel->getComponent<engine::MeshRenderer>();
    EXPECT_EQ(renderer->material.color, (engine::Color{1, 1, 1, 1}));
}

// With the stick still back, letting go of the button used to leave its front brake on: a stoppie
// could not be brought down by releasing the button.
TEST_F(BikeControllerTest, LettingGoOfTheBrakeButtonLetsGoOfTheFrontBrake) {
    holdAt(0.4f);
    step(5);
    ASSERT_FALSE(rig.bc->frontWheelInAir());
    rig.hub->Vertical = -1;
    rig.hub->rearBrakeOn = true;
    step();
    EXPECT_FLOAT_EQ(rig.front->brakeTorque, 50.0f * 30);
    rig.hub->rearBrakeOn = false;
    step();
    EXPECT_EQ(rig.front->brakeTorque, 0.0f);
}

TEST_F(BikeControllerTest, StickBackBrakesForwardsAndReversesBackwards) {
    // The body's velocity is set just before each step, which reads it before the physics moves.
    step(30);  // standing on the floor, springs recovered
    struct Case {
        const char* name;
        float forward;
        bool button;
    };
    const Case cases[] = {{"rolling forwards", 5.0f, false},
                          {"rolling forwards, button", 5.0f, true},
                          {"rolling backwards", -2.0f, false},
                          {"rolling backwards, button", -2.0f, true}};
    for (const Case& c : cases) {
        rig.hub->Vertical = 0;
        rig.hub->rearBrakeOn = false;
        step();
        rig.hub->Vertical = -1;
        rig.hub->rearBrakeOn = c.button;
        rig.body->setVelocity(Vec3(0, 0, c.forward));
        step();
        const float kmh = std::round(std::fabs(c.forward) * 36.0f) / 10.0f;
        if (c.forward > 0) {
            EXPECT_FALSE(rig.bc->isReverseOn) << c.name;
            EXPECT_FLOAT_EQ(rig.rear->brakeTorque, 0.5f * 1500.0f) << c.name;
            EXPECT_FLOAT_EQ(rig.front->forwardFriction.extremumSlip, 0.01f) << c.name;
            EXPECT_FLOAT_EQ(rig.front->forwardFriction.asymptoteSlip, 0.01f) << c.name;
            EXPECT_FLOAT_EQ(rig.front->brakeTorque, c.button ? 1500.0f : 0.0f) << c.name;
        } else {
            // Reversing: half torque backwards, less 100 per km/h; the brake button does nothing.
            EXPECT_TRUE(rig.bc->isReverseOn) << c.name;
            EXPECT_NEAR(rig.rear->motorTorque, 0.5f * 440.0f * -1.0f + kmh * 100.0f, 1.0f) << c.name;
            EXPECT_EQ(rig.front->brakeTorque, 0.0f) << c.name;
            EXPECT_EQ(rig.rear->brakeTorque, 0.0f) << c.name;
            EXPECT_FLOAT_EQ(rig.front->forwardFriction.extremumSlip, 0.3f) << c.name;
            EXPECT_FLOAT_EQ(rig.front->forwardFriction.asymptoteSlip, 0.6f) << c.name;
        }
    }
    // Letting go restores the front tyre and full sideways grip.
    rig.hub->Vertical = 0;
    rig.hub->rearBrakeOn = false;
    rig.body->setVelocity(Vec3(0, 0, 5));
    step();
    EXPECT_FLOAT_EQ(rig.front->forwardFriction.extremumSlip, 0.3f);
    EXPECT_FLOAT_EQ(rig.front->forwardFriction.asymptoteSlip, 0.6f);
    EXPECT_FLOAT_EQ(rig.front->sidewaysFriction.stiffness, 1.0f);
    EXPECT_FLOAT_EQ(rig.rear->sidewaysFriction.stiffness, 1.0f);
    EXPECT_EQ(rig.rear->brakeTorque, 0.0f);
    EXPECT_EQ(rig.front->forwardFriction.extremumValue, 1.0f) << "only the slips are rewritten";
}

TEST_F(BikeControllerTest, WeightShiftMovesTheCentreOfMass) {
    holdAt(0.47f);
    step();
    rig.hub->VerticalMassShift = 1;
    rig.hub->HorizontalMassShift = -1;
    step();
    EXPECT_NEAR(rig.bc->CoM->transform().localPosition().z, 0.08f, 1e-6f);
    EXPECT_NEAR(rig.bc->CoM->transform().localPosition().x, -0.025f, 1e-6f);
    EXPECT_NEAR(rig.body->centerOfMass().z, 0.08f, 1e-6f);
    rig.hub->VerticalMassShift = 0;
    rig.hub->HorizontalMassShift = 0;
    step();
    EXPECT_EQ(rig.bc->CoM->transform().localPosition().z, 0.0f);
    EXPECT_EQ(rig.bc->CoM->transform().localPosition().x, 0.0f);
    EXPECT_EQ(rig.bc->massShift(), 0.0f);
}


// Under full throttle the rider's weight moves the wheelie's centre of mass rather than replacing
// it: the weight shift used to write the node back to ±0.08 after the assist, so leaning back on
// "2" put the centre of mass mid-bike and the nose stayed down.
TEST_F(BikeControllerTest, WeightShiftUnderFullThrottleMovesTheWheelieCentreOfMass) {
    holdAt(0.47f);
    step();
    const float assist = 1.4f / 1.4f - 2.0f;  // wheelbase ÷ 1.4 − 2 with the rig's 1.4 m wheelbase
    struct Case {
        float shift;
        bool esp;
        float z;
    };
    for (Case c : {Case{-1, false, assist - 0.08f}, Case{1, false, assist + 0.08f}, Case{-1, true, -0.08f}}) {
        rig.hub->Vertical = 1;
        rig.hub->ESPMode = c.esp;
        rig.hub->VerticalMassShift = c.shift;
        step(2);
        EXPECT_NEAR(rig.bc->CoM->transform().localPosition().z, c.z, 1e-5f) << c.shift << " esp " << c.esp;
        EXPECT_NEAR(rig.body->centerOfMass().z, c.z, 1e-5f) << c.shift << " esp " << c.esp;
    }
}
TEST_F(BikeControllerTest, RestartLiftsUprightsAndStops) {
    step();
    rig.body->setVelocity(Vec3(0, 0, 10));
    holdAt(0, Vec3(0));  // placed by hand, as the gameplay controller does
    rig.bike->transform().setPositionAndRotation(Vec3(3, 2, 5), engine::math::fromEuler(20, 90, 15));
    rig.bc->crashed = true;
    rig.hub->restartBike = true;
    // Reads right after the physics step, before the world integrates the next one.
    rig.bc->fixedUpdate();
    EXPECT_FALSE(rig.bc->crashed);
    EXPECT_TRUE(engine::math::approxEqual(rig.bike->transform().position(), Vec3(3, 2.1f, 5)));
    const Vec3 e = rig.bike->transform().eulerAngles();
    EXPECT_NEAR(e.x, 0.0f, 1e-3f);
    EXPECT_NEAR(e.y, 90.0f, 1e-3f);
    EXPECT_NEAR(e.z, 0.0f, 1e-3f);
    EXPECT_EQ(rig.body->velocity(), Vec3(0.0f));
    EXPECT_EQ(rig.body->angularVelocity(), Vec3(0.0f));
    EXPECT_TRUE(engine::math::approxEqual(rig.body->centerOfMass(), Vec3(0, 0.1f, 0)));

    rig.hub->fullRestartBike = true;
    rig.bc->fixedUpdate();
    EXPECT_TRUE(engine::math::approxEqual(rig.bike->transform().position(), Vec3(0, 1.1f, -11)));
    EXPECT_NEAR(rig.bike->transform().eulerAngles().y, 0.0f, 1e-3f);

    // Full restart alone does nothing.
    rig.hub->restartBike = false;
    rig.bike->transform().setPosition(Vec3(7, 3, 7));
    rig.bc->fixedUpdate();
    EXPECT_TRUE(engine::math::approxEqual(rig.bike->transform().position(), Vec3(7, 3, 7)));
}

struct CollisionResetTest : BikeControllerTest {
    engine::SceneObject* barrier = nullptr;
    engine::SceneObject* wall = nullptr;
    CollisionResetTest() {
        barrier = &rig.app.scene().createObject("Barrier");
        barrier->tag = "barrier";
        wall = &rig.app.scene().createObject("Wall");
        step();
        // Driving is suspended (as during a stunt), so only the reset can stand the bike up.
        rig.bc->setEnabled(false);
        holdAt(2.0f, Vec3(0, 0, 30));
    }
    void hit(engine::SceneObject& other) {
        engine::Collision c;
        c.gameObject = &other;
        rig.bc->onCollisionEnter(c);
    }
    void frames(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / 0.01f + 0.5f); ++i) rig.app.frame(0.01);
    }
};

TEST_F(CollisionResetTest, OneUprightCorrectionPerWindow) {
    hit(*barrier);
    EXPECT_TRUE(rig.bc->resetPending());
    frames(0.2f);
    hit(*barrier);  // ignored: a reset is pending
    frames(0.15f);
    EXPECT_NEAR(rig.roll(), 30.0f, 1e-3f);
    frames(0.07f);
    EXPECT_NEAR(rig.roll(), 0.0f, 1e-3f);
    EXPECT_FALSE(rig.bc->resetPending());
    rig.bike->transform().setEulerAngles(Vec3(0, 0, 30));
    frames(0.5f);  // the second hit started nothing
    EXPECT_NEAR(rig.roll(), 30.0f, 1e-3f);
}

TEST_F(CollisionResetTest, ScaledTime) {
    engine::Time::timeScale = 2.0f;
    hit(*barrier);
    frames(0.18f);
    EXPECT_NEAR(rig.roll(), 30.0f, 1e-3f);
    frames(0.04f);
    EXPECT_NEAR(rig.roll(), 0.0f, 1e-3f);
}

TEST_F(CollisionResetTest, OtherTagsChangeNothing) {
    hit(*wall);
    EXPECT_FALSE(rig.bc->resetPending());
    frames(0.6f);
    EXPECT_NEAR(rig.roll(), 30.0f, 1e-3f);
}

}  // namespace
