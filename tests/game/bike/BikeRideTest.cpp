// The shipped bike template ridden on a physics track: what a player would notice first.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/Device.h"
#include "engine/core/Time.h"
#include "game/bike/keyboardControls.h"
#include "tests/game/bike/BikeRig.h"

namespace {

using engine::Vec3;
using game::kKeyboardFullForward;
using game::test::BikeRig;

struct BikeRideTest : ::testing::Test {
    BikeRig rig;
    BikeRideTest() {
        engine::Device::overrideMemoryMB(4096);  // time scale 1
        if (!rig.spawnTemplate()) ADD_FAILURE() << rig.loadErrors;
        rig.ride(1.0f);  // start-up, springs recovered, settled
    }
    bool finitePose() const {
        const Vec3 p = rig.bike->transform().position();
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(rig.bc->bikeSpeed);
    }
};

TEST_F(BikeRideTest, FullThrottleOnTheStraightReachesAPlausibleTopSpeed) {
    rig.hub->Vertical = 1;   // the "2" key
    float at5 = 0, top = 0;  // (km/h)
    bool finite = true, frontLifted = false;
    std::set<int> gears;
    rig.ride(16.0f, [&] {  // about 500 m: the rig's floor ends there
        finite = finite && finitePose();
        top = std::max(top, rig.bc->bikeSpeed);
        if (at5 == 0 && engine::Time::fixedTime > 6.0) at5 = rig.bc->bikeSpeed;
        frontLifted = frontLifted || rig.bc->frontWheelInAir();
        gears.insert(rig.bc->CurrentGear);
    });
    EXPECT_TRUE(finite);
    // The first seconds are a wheelie on the rear wheel, which costs a few km/h.
    EXPECT_GT(at5, 70.0f) << "brisk: past 70 km/h after five seconds";
    EXPECT_GE(top, 120.0f);
    EXPECT_LE(top, 160.0f);
    EXPECT_TRUE(frontLifted) << "full throttle lifts the front wheel";
    EXPECT_GE(gears.size(), 5u) << "the run goes up through the gears";
    EXPECT_NEAR(rig.pitch(), 0.0f, 3.0f) << "back on both wheels at speed";
}

TEST_F(BikeRideTest, StickThrottleStaysBelowFullThrottle) {
    rig.hub->Vertical = kKeyboardFullForward;  // the forward axis held fully
    rig.ride(17.0f);
    EXPECT_GT(rig.bc->bikeSpeed, 95.0f);
    EXPECT_LT(rig.bc->bikeSpeed, 125.0f);
}

TEST_F(BikeRideTest, GearsStepUpThenDownThroughARun) {
    rig.hub->Vertical = 1;
    rig.ride(10.0f);
    const int high = rig.bc->CurrentGear;
    EXPECT_GE(high, 4);
    // Off the throttle first, as a player does: the drive torque stays on until a coasting step.
    rig.hub->Vertical = 0;
    rig.ride(0.1f);
    rig.hub->Vertical = -1;  // brake with the stick
    int lowest = high;
    rig.ride(8.0f, [&] { lowest = std::min(lowest, rig.bc->CurrentGear); });
    EXPECT_LT(rig.bc->bikeSpeed, 5.0f);
    EXPECT_LE(lowest, 1) << "it shifts down as it slows";
}

TEST_F(BikeRideTest, RollOnlyEverComesFromTheLean) {
    // A slalom at speed, weight shifts included: the roll is exactly the controller's lean
    // (−steer × min(speed, 15), within ±20°), or zero when not steering.
    rig.hub->Vertical = kKeyboardFullForward;
    rig.ride(4.0f);
    float worst = 0;
    int step = 0;
    rig.ride(12.0f, [&] {
        const float h = rig.hub->Horizontal;
        const float speed = std::min(rig.bc->bikeSpeed, 15.0f);
        const float expected = h != 0 ? std::clamp(-h * speed, -20.0f, 20.0f) : 0.0f;
        // The simulated pose: the object shows the interpolated one, a step behind at this frame rate.
        float roll = engine::math::toEuler(rig.body->rotation()).z;
        if (roll > 180.0f) roll -= 360.0f;
        if (h == 0 || rig.bc->bikeSpeed != 0) worst = std::max(worst, std::fabs(roll - expected));
        ++step;
        rig.hub->Horizontal = std::sin(step * 0.05f) > 0.3f ? 0.6f : (std::sin(step * 0.05f) < -0.3f ? -0.6f : 0.0f);
        rig.hub->HorizontalMassShift = std::cos(step * 0.07f);
    });
    EXPECT_LT(worst, 0.5f);
    EXPECT_TRUE(finitePose());
}

TEST_F(BikeRideTest, TurnsTightlyWhenSlowAndGentlyWhenFast) {
    struct Run {
        float throttle;
        float seconds;
        float speed = 0, yawRate = 0;
    };
    Run slow{0.25f, 3.0f}, fast{1.0f, 12.0f};
    for (Run* r : {&slow, &fast}) {
        BikeRig track;
        if (!track.spawnTemplate()) FAIL() << track.loadErrors;
        track.ride(1.0f);
        track.hub->Vertical = r->throttle;
        track.ride(r->seconds);
        track.hub->Horizontal = 1;
        const float yaw0 = track.bike->transform().eulerAngles().y;
        track.ride(1.0f);
        float d = track.bike->transform().eulerAngles().y - yaw0;
        if (d < -180) d += 360;
        if (d > 180) d -= 360;
        r->speed = track.bc->bikeSpeed;
        r->yawRate = d;
    }
    EXPECT_LT(slow.speed, 40.0f);
    EXPECT_GT(fast.speed, 100.0f);
    // Turning radius = speed / yaw rate.
    const float slowRadius = slow.speed / 3.6f / (slow.yawRate * 3.14159f / 180.0f);
    const float fastRadius = fast.speed / 3.6f / (fast.yawRate * 3.14159f / 180.0f);
    EXPECT_GT(slow.yawRate, 20.0f) << "right steering turns right";
    EXPECT_LT(slowRadius, 15.0f);
    EXPECT_GT(fastRadius, 3.0f * slowRadius);
}

TEST_F(BikeRideTest, BrakeButtonWithTheStickBackStopsHardAndDivesTheFront) {
    rig.hub->Vertical = kKeyboardFullForward;
    rig.ride(6.0f);
    const float v0 = rig.bc->bikeSpeed;
    const float h0 = rig.bike->transform().position().y;
    rig.hub->Vertical = 0;
    rig.ride(0.1f);
    rig.hub->Vertical = -1;
    rig.hub->rearBrakeOn = true;
    const float c0 = rig.front->compression();
    float maxPitch = 0, lowest = h0, deepest = c0;
    rig.ride(1.0f, [&] {
        maxPitch = std::max(maxPitch, rig.pitch());
        lowest = std::min(lowest, rig.bike->transform().position().y);
        deepest = std::max(deepest, rig.front->compression());
    });
    EXPECT_LT(rig.bc->bikeSpeed, v0 - 25.0f) << "at least 0.7 g";
    EXPECT_GT(maxPitch, 1.0f) << "the nose dives";
    // The dive shows in the fork: the root sits 0.82 m behind the front axle, near where the body
    // pitches about as the rear rises, so it drops only a little.
    EXPECT_GT(deepest, c0 + 0.04f) << "the fork dives";
    EXPECT_LT(lowest, h0) << "and the body comes down with it";
    EXPECT_EQ(rig.front->suspensionSpring.spring, 20000.0f) << "the front spring holds while the button is held";
}

TEST_F(BikeRideTest, BrakeButtonFromSixtyLiftsTheRearAndStopsStraight) {
    // The brake button brakes with the stick back (with the stick centred its torque is zero).
    rig.hub->Vertical = kKeyboardFullForward;
    for (int i = 0; i < 500 && rig.bc->bikeSpeed < 60.0f; ++i) rig.ride(engine::Time::fixedDeltaTime);
    ASSERT_NEAR(rig.bc->bikeSpeed, 60.0f, 3.0f);
    const float yaw0 = rig.bike->transform().eulerAngles().y;
    rig.hub->Vertical = -1;
    rig.hub->rearBrakeOn = true;
    float rearAirborne = 0, maxPitch = 0, worstYaw = 0, worstRoll = 0;  // (s), (degrees)
    rig.ride(3.0f, [&] {
        if (!rig.rear->isGrounded()) rearAirborne += engine::Time::fixedDeltaTime;
        maxPitch = std::max(maxPitch, rig.pitch());
        float d = rig.bike->transform().eulerAngles().y - yaw0;
        if (d > 180) d -= 360;
        if (d < -180) d += 360;
        worstYaw = std::max(worstYaw, std::fabs(d));
        worstRoll = std::max(worstRoll, std::fabs(rig.roll()));
    });
    EXPECT_GT(rearAirborne, 0.25f) << "a stoppie: the rear wheel leaves the ground for a while";
    EXPECT_GT(maxPitch, 6.0f);
    EXPECT_LT(maxPitch, 45.0f) << "not over the handlebar";
    EXPECT_LT(worstYaw, 5.0f) << "stops straight, no swinging round";
    EXPECT_LT(worstRoll, 0.5f);
    EXPECT_LT(rig.bc->bikeSpeed, 1.0f);
    EXPECT_NEAR(rig.pitch(), 0.0f, 3.0f) << "back down on both wheels";
    EXPECT_TRUE(rig.front->isGrounded() && rig.rear->isGrounded());
}

TEST_F(BikeRideTest, RideOverRampsLandsUpright) {
    for (float z : {30.0f, 80.0f, 140.0f}) rig.ramp(Vec3(0, 0, z), 12.0f + z / 20.0f, 4.0f + z / 40.0f);
    rig.hub->Vertical = kKeyboardFullForward;
    bool finite = true, airborne = false;
    float worstRoll = 0;
    rig.ride(14.0f, [&] {
        finite = finite && finitePose();
        airborne = airborne || (!rig.front->isGrounded() && !rig.rear->isGrounded());
        worstRoll = std::max(worstRoll, std::fabs(rig.roll()));
    });
    EXPECT_TRUE(finite);
    EXPECT_TRUE(airborne) << "the ramps throw it into the air";
    EXPECT_GT(rig.bike->transform().position().z, 160.0f) << "past the last ramp";
    EXPECT_NEAR(rig.pitch(), 0.0f, 5.0f);
    EXPECT_LT(worstRoll, 0.5f);
    EXPECT_TRUE(rig.front->isGrounded() && rig.rear->isGrounded()) << "landed, not bouncing";
}

}  // namespace
