#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/SceneObject.h"
#include "tests/engine/physics/PhysicsTestContext.h"

using namespace engine;
using namespace engine::test;

namespace {

float travelFromTarget(const WheelCollider& w) {
    const float target = (1.0f - w.suspensionSpring.targetPosition) * w.suspensionDistance;
    return w.compression() - target;
}

float force(const WheelCollider& w) {
    WheelHit h;
    return w.getGroundHit(h) ? h.force : 0.0f;
}

}  // namespace

// --- suspension ------------------------------------------------------------------------------------------

TEST(WheelSuspension, SettlesAtTargetTravelForAnyStiffnessAndCarriesTheWeight) {
    for (float spring : {2e4f, 2e5f, 2e6f}) {
        PhysicsTestContext ctx;
        ctx.createFloor();
        TwoWheelerSettings s;
        s.spring = spring;
        s.centerOfMass = Vec3(0, 0.3f, 0.35f);  // a quarter of the wheelbase ahead of the middle
        TwoWheeler tw = ctx.createTwoWheeler(Vec3(0, 0.05f, 0), s);
        ctx.simulate(3.0f);
        SCOPED_TRACE(spring);
        ASSERT_TRUE(tw.front->isGrounded() && tw.rear->isGrounded());
        EXPECT_NEAR(travelFromTarget(*tw.front), 0.0f, 0.002f);
        EXPECT_NEAR(travelFromTarget(*tw.rear), 0.0f, 0.002f);
        const float weight = s.mass * 9.81f;
        EXPECT_NEAR(force(*tw.front) + force(*tw.rear), weight, 0.01f * weight);
        EXPECT_NEAR(force(*tw.front), 0.75f * weight, 0.01f * weight);  // lever rule
        EXPECT_NEAR(tw.front->sprungMass(), 150.0f, 0.5f);
    }
}

TEST(WheelSuspension, TwoMetreDropWithHugeSpringAndDamperLandsAndSettles) {
    PhysicsTestContext ctx;
    ctx.createFloor();
    TwoWheelerSettings s;
    s.spring = 5e6f;  // far above k < m / dt² for this mass and step
    s.damper = 2e5f;  // far above c < m / dt
    TwoWheeler tw = ctx.createTwoWheeler(Vec3(0, 2.0f, 0), s);
    bool finite = true;
    ctx.simulate(2.0f, [&] { finite = finite && std::isfinite(tw.root->transform().position().y); });
    EXPECT_TRUE(finite);
    EXPECT_NEAR(tw.root->transform().position().y, tw.restHeight, 0.005f);
    EXPECT_LT(tw.speed(), 0.05f);
}

// A wheel stands on nothing its body passes through: a bike once rolled over its own rider's
// ragdoll, which ignores it, and pressed the limbs into the ground.
TEST(WheelSuspension, WhatTheBodyIgnoresIsNotGround) {
    for (bool ignored : {false, true}) {
        PhysicsTestContext ctx;
        ctx.createFloor();
        TwoWheeler tw = ctx.createTwoWheeler(Vec3(0, 0.05f, 0));
        SceneObject& limb = ctx.createBox(tw.rear->transform().position() - Vec3(0, 0.45f, 0), Vec3(0.4f, 0.1f, 0.4f),
                                          Quat(1, 0, 0, 0), 5.0f, "Limb");
        limb.getComponent<RigidBody>()->setIsKinematic(true);
        if (ignored) tw.body->ignoreCollisionWith(*limb.getComponent<RigidBody>());
        ctx.simulate(0.1f);
        WheelHit hit;
        ASSERT_TRUE(tw.rear->getGroundHit(hit)) << ignored;
        ASSERT_NE(hit.collider, nullptr);
        EXPECT_EQ(hit.collider->object().name, ignored ? "Floor" : "Limb");
    }
}

TEST(WheelSuspension, WheelInTheAirIsNotGroundedAndPushesNothing) {
    PhysicsTestContext ctx;
    ctx.createFloor();
    TwoWheeler tw = ctx.createTwoWheeler(Vec3(0, 5.0f, 0));
    ctx.simulate(0.1f);
    EXPECT_FALSE(tw.front->isGrounded());
    WheelHit hit;
    EXPECT_FALSE(tw.front->getGroundHit(hit));
    EXPECT_EQ(force(*tw.front), 0.0f);
    EXPECT_NEAR(tw.body->velocity().y, -9.81f * 0.1f, 0.02f);  // free fall, no support
    Vec3 p;
    Quat q;
    tw.front->getWorldPose(p, q);
    EXPECT_NEAR(p.y, tw.front->transform().position().y - tw.front->suspensionDistance, 1e-4f);  // full droop
}

TEST(WheelSuspension, TiltedStrutsOnFlatGroundDoNotPushTheBodyAlong) {
    // A bike standing on its back wheel has its struts leaning far back. The tyres roll freely,
    // so nothing can push the body along flat ground: it must stay put, not drive itself away.
    for (float tilt : {35.0f, 50.0f}) {
        PhysicsTestContext ctx;
        ctx.createFloor();
        TwoWheeler tw = ctx.createTwoWheeler(Vec3(0));
        tw.body->setFreezeRotation(true);
        for (WheelCollider* w : {tw.front, tw.rear}) w->transform().setLocalEulerAngles(Vec3(-tilt, 0, 0));
        ctx.simulate(3.0f);
        EXPECT_TRUE(tw.rear->isGrounded()) << tilt;
        EXPECT_LT(glm::length(Vec2(tw.body->velocity().x, tw.body->velocity().z)), 0.05f) << tilt;
        EXPECT_LT(std::fabs(tw.root->transform().position().z), 0.05f) << tilt;
    }
}

TEST(WheelSuspension, TiltedStrutsRollingFastStayDownAtRideHeight) {
    // A pitched bike (a wheelie, a climb) rolls with its struts leaning. Rolling along the ground
    // does not close a leaning strut; read as compression, the forward speed made the damper
    // bounce the wheels off the floor.
    for (float tilt : {10.0f, -10.0f}) {
        auto rig = [&](PhysicsTestContext& ctx) {
            ctx.createFloor();
            TwoWheeler tw = ctx.createTwoWheeler(Vec3(0));
            tw.body->setFreezeRotation(true);
            for (WheelCollider* w : {tw.front, tw.rear}) w->transform().setLocalEulerAngles(Vec3(tilt, 0, 0));
            ctx.simulate(2.0f);
            return tw;
        };
        PhysicsTestContext still;
        const float restY = rig(still).root->transform().position().y;  // (m)

        PhysicsTestContext ctx;
        TwoWheeler tw = rig(ctx);
        tw.body->setVelocity(Vec3(0, 0, 15.0f));
        ctx.simulate(0.5f);  // the tyres spin up to the road
        bool grounded = true;
        float maxVy = 0, maxOff = 0;  // (m/s), (m)
        ctx.simulate(2.0f, [&] {
            grounded = grounded && tw.front->isGrounded() && tw.rear->isGrounded();
            maxVy = std::max(maxVy, std::fabs(tw.body->velocity().y));
            maxOff = std::max(maxOff, std::fabs(tw.root->transform().position().y - restY));
        });
        EXPECT_TRUE(grounded) << tilt;
        EXPECT_LT(maxVy, 0.05f) << tilt;
        EXPECT_LT(maxOff, 0.005f) << tilt;
        EXPECT_GT(tw.forwardSpeed(), 5.0f) << tilt;  // still rolling
    }
}

TEST(WheelSuspension, ZeroStiffnessLetsExtraLoadCollapseTheTravelWithoutExploding) {
    PhysicsTestContext ctx;
    ctx.createFloor();
    TwoWheeler tw = ctx.createTwoWheeler(Vec3(0));
    ctx.simulate(1.0f);
    tw.front->suspensionSpring.spring = 0;
    tw.rear->suspensionSpring.spring = 0;
    bool finite = true;
    ctx.simulate(2.0f, [&] {
        tw.body->addForce(Vec3(0, -1500, 0));  // extra load, like hard braking or a landing
        finite = finite && std::isfinite(tw.root->transform().position().y) && tw.speed() < 5.0f;
    });
    EXPECT_TRUE(finite);
    EXPECT_NEAR(tw.front->compression(), tw.front->suspensionDistance, 0.01f);
    EXPECT_NEAR(tw.rear->compression(), tw.rear->suspensionDistance, 0.01f);
}

// --- rest and slopes -------------------------------------------------------------------------------------

TEST(WheelRest, SixtySecondsAtRestDriftLessThanAMillimetre) {
    PhysicsTestContext ctx;
    ctx.createFloor();
    TwoWheeler tw = ctx.createTwoWheeler(Vec3(0));
    ctx.simulate(1.0f);
    const Vec3 start = tw.root->transform().position();
    ctx.simulate(60.0f);
    EXPECT_LT(glm::length(tw.root->transform().position() - start), 0.001f);
}

TEST(WheelRest, BrakedOnFifteenDegreeSlopeCreepsLessThanFiveMillimetres) {
    PhysicsTestContext ctx;
    const float angle = 15.0f;
    ctx.createRamp(Vec3(0, 0, -20), angle, 40.0f, 6.0f);
    TwoWheeler tw = ctx.createTwoWheeler(Vec3(0));
    // Stand the body on the slope, perpendicular to it.
    const Quat tilt = math::angleAxis(-angle, Vec3(1, 0, 0));
    const Vec3 onSlope =
        Vec3(0, 20.0f * std::tan(angle * math::kDeg2Rad), 0) + tilt * Vec3(0, tw.restHeight + 0.02f, 0);
    tw.root->transform().setPositionAndRotation(onSlope, tilt);
    tw.setBrake(3000.0f);
    ctx.simulate(2.0f);
    const Vec3 start = tw.root->transform().position();
    ctx.simulate(10.0f);
    EXPECT_LT(glm::length(tw.root->transform().position() - start), 0.005f);
    EXPECT_TRUE(tw.front->isGrounded() && tw.rear->isGrounded());
}

// A parked car that may sleep stops costing its wheel solves, stays on its wheels, and answers each
// thing that should wake it.
TEST(WheelRest, AParkedBodyThatMaySleepRestsOnItsWheelsUntilSomethingWakesIt) {
    struct Row {
        const char* wake;
        void (*act)(TwoWheeler&);
        bool moves;  // forward at least a few centimetres within a second
    } rows[] = {
        {"motor torque", [](TwoWheeler& tw) { tw.setMotor(300.0f); }, true},
        {"a push", [](TwoWheeler& tw) { tw.body->addForce(Vec3(0, 0, 4000.0f)); }, true},
        {"steering", [](TwoWheeler& tw) { tw.front->steerAngle = 20.0f; }, false},
        {"the brake", [](TwoWheeler& tw) { tw.setBrake(500.0f); }, false},
    };
    for (const Row& r : rows) {
        PhysicsTestContext ctx;
        ctx.createFloor();
        TwoWheeler tw = ctx.createTwoWheeler(Vec3(0));
        tw.body->setCanSleep(true);
        ctx.simulate(4.0f);
        ASSERT_TRUE(tw.body->isSleeping()) << r.wake;
        const Vec3 parked = tw.root->transform().position();
        ctx.simulate(2.0f);
        EXPECT_EQ(tw.root->transform().position(), parked) << r.wake;
        EXPECT_TRUE(tw.front->isGrounded() && tw.rear->isGrounded()) << r.wake;
        EXPECT_NEAR(parked.y, tw.restHeight, 0.01f) << r.wake << ": it sleeps at its ride height";

        r.act(tw);
        ctx.simulate(0.02f);
        EXPECT_FALSE(tw.body->isSleeping()) << r.wake;
        ctx.simulate(1.0f);
        EXPECT_EQ(tw.root->transform().position().z > parked.z + 0.05f, r.moves) << r.wake;
        EXPECT_NEAR(tw.root->transform().position().y, tw.restHeight, 0.02f) << r.wake;
    }
}

// --- drive and brake -------------------------------------------------------------------------------------

TEST(WheelDrive, MotorTorqueDrivesForwardAndFreeRollingRpmMatchesSpeed) {
    PhysicsTestContext ctx;
    ctx.createFloor();
    TwoWheeler tw = ctx.createTwoWheeler(Vec3(0));
    ctx.simulate(0.5f);
    tw.setMotor(150.0f);  // below what the tyre can pass on once it slides, so no burnout
    ctx.simulate(3.0f);
    EXPECT_GT(tw.root->transform().position().z, 2.0f);
    EXPECT_GT(tw.rear->rpm(), 0.0f);
    tw.setMotor(0.0f);
    ctx.simulate(2.0f);
    const float v = tw.forwardSpeed();
    const float rollingRpm = v / tw.front->radius * 60.0f / (2.0f * math::kPi);
    EXPECT_NEAR(tw.front->rpm(), rollingRpm, 0.01f * rollingRpm);
    EXPECT_NEAR(tw.rear->rpm(), rollingRpm, 0.01f * rollingRpm);
}

TEST(WheelDrive, FullBrakeFromTwentyMetresPerSecondSlowsMonotonicallyAndNeverReverses) {
    PhysicsTestContext ctx;
    ctx.createFloor();
    TwoWheeler tw = ctx.createTwoWheeler(Vec3(0));
    // Both wheels locked with the load on the front is unstable in yaw (the front's sideways grip
    // leads); give the body the yaw damping a vehicle has (the bike runs at 7 and more).
    tw.body->setAngularDrag(5.0f);
    ctx.simulate(0.5f);
    tw.body->setVelocity(Vec3(0, 0, 20));
    ctx.simulate(0.2f);
    tw.setBrake(5000.0f);
    float last = tw.forwardSpeed();
    bool monotonic = true, wheelReversed = false;
    float slowest = last;
    ctx.simulate(8.0f, [&] {
        const float v = tw.forwardSpeed();
        if (last > 0.5f) monotonic = monotonic && v <= last + 1e-3f;
        wheelReversed = wheelReversed || tw.front->rpm() < 0.0f || tw.rear->rpm() < 0.0f;
        slowest = std::min(slowest, v);
        last = v;
    });
    EXPECT_TRUE(monotonic);
    EXPECT_FALSE(wheelReversed);
    EXPECT_GT(slowest, -0.15f);  // the frame may rock back on its springs as it stops (at 0.5 g), no more
    EXPECT_LT(tw.speed(), 0.01f);
    const Vec3 stopped = tw.root->transform().position();
    ctx.simulate(2.0f);
    EXPECT_LT(glm::length(tw.root->transform().position() - stopped), 0.002f);
}

TEST(WheelDrive, HugeMotorTorqueWithTheWheelInTheAirKeepsSpinFinite) {
    PhysicsTestContext ctx;
    TwoWheeler tw = ctx.createTwoWheeler(Vec3(0, 50, 0));
    tw.body->setUseGravity(false);
    tw.setMotor(3000.0f);
    bool finite = true;
    ctx.simulate(5.0f, [&] { finite = finite && std::isfinite(tw.rear->rpm()); });
    EXPECT_TRUE(finite);
    EXPECT_GT(tw.rear->rpm(), 1000.0f);
    tw.setMotor(0);
    tw.rear->brakeTorque = 3000.0f;
    ctx.simulate(1.0f);
    EXPECT_EQ(tw.rear->rpm(), 0.0f);  // the brake stops it and holds it, never reverses
}

namespace {
struct RunFigures {
    float rideHeight, topSpeed, stoppingDistance;
};
RunFigures driveAndBrake(float step) {
    PhysicsTestContext ctx(step);
    ctx.createFloor(1000.0f);
    TwoWheeler tw = ctx.createTwoWheeler(Vec3(0, 0, -400));
    ctx.simulate(1.0f);
    RunFigures f{};
    f.rideHeight = tw.root->transform().position().y;
    tw.setMotor(400.0f);
    ctx.simulate(6.0f);
    f.topSpeed = tw.forwardSpeed();
    tw.setMotor(0);
    tw.setBrake(1500.0f);
    const float z0 = tw.root->transform().position().z;
    ctx.simulate(6.0f);
    f.stoppingDistance = tw.root->transform().position().z - z0;
    return f;
}
}  // namespace

TEST(WheelDrive, StepRateIndependenceAtFiftyHundredAndTwoHundredHertz) {
    const RunFigures ref = driveAndBrake(0.02f);
    EXPECT_GT(ref.topSpeed, 5.0f);
    EXPECT_GT(ref.stoppingDistance, 1.0f);
    for (float step : {0.01f, 0.005f}) {
        SCOPED_TRACE(step);
        const RunFigures f = driveAndBrake(step);
        EXPECT_NEAR(f.rideHeight, ref.rideHeight, 0.05f * ref.rideHeight);
        EXPECT_NEAR(f.topSpeed, ref.topSpeed, 0.05f * ref.topSpeed);
        EXPECT_NEAR(f.stoppingDistance, ref.stoppingDistance, 0.05f * ref.stoppingDistance);
    }
}

// A locked tyre slides on its curve's asymptote. Sliding almost straight it must deliver nearly all
// of that grip along the road: the combined-grip limit is the tyre's peak in each direction, so a
// trace of sideways force (from a degree of drift) cannot take a third of the braking away.
TEST(WheelDrive, LockedWheelsBrakeAtTheirCurveGripWhileDriftingSlightly) {
    struct Case {
        float driftDegrees;
        float minShare;
    };
    for (const Case c : {Case{0.0f, 0.97f}, Case{1.0f, 0.95f}, Case{3.0f, 0.9f}}) {
        SCOPED_TRACE(c.driftDegrees);
        PhysicsTestContext ctx;
        ctx.createFloor(1000.0f);
        TwoWheelerSettings low;
        low.centerOfMass = Vec3(0, -0.2f, 0);  // low enough that 1 g cannot tip it over the front
        TwoWheeler tw = ctx.createTwoWheeler(Vec3(0), low);
        for (WheelCollider* w : {tw.front, tw.rear}) {
            w->forwardFriction = {0.2f, 1.2f, 0.6f, 1.0f, 1.0f};  // slides at 1.0
            w->sidewaysFriction = {0.2f, 1.2f, 0.5f, 1.0f, 1.0f};
        }
        ctx.simulate(0.5f);
        const float a = c.driftDegrees * math::kDeg2Rad;
        tw.body->setVelocity(Vec3(20.0f * std::sin(a), 0, 20.0f * std::cos(a)));
        ctx.simulate(0.1f);
        tw.setBrake(20000.0f);
        ctx.simulate(0.2f);  // locked and the pitch settled
        const float v0 = tw.speed();
        ctx.simulate(1.0f);
        const float decel = v0 - tw.speed();  // (m/s²) over one second
        EXPECT_GT(decel, c.minShare * 9.81f);
        EXPECT_LT(decel, 1.06f * 9.81f);  // the load swells a little as the nose settles
        EXPECT_EQ(tw.front->rpm(), 0.0f);
    }
}
