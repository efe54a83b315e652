// Faults found by random rides, pinned: the shipped bike against a barrier, dropped on its tail
// or its nose, and pitched over the vertical; and the watchdog that catches what still slips by.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/level_objects/BikeWatchdog.h"
#include "tests/game/bike/BikeRig.h"

namespace {

using engine::Vec3;
using game::test::BikeRig;

struct BikeStabilityTest : ::testing::Test {
    BikeRig rig;
    float worstSpeed = 0, worstSpin = 0;  // (m/s), (rad/s)
    BikeStabilityTest() {
        engine::Device::overrideMemoryMB(4096);
        if (!rig.spawnTemplate()) ADD_FAILURE() << rig.loadErrors;
        rig.ride(0.5f);
    }
    ~BikeStabilityTest() override {
        engine::Device::reset();
        engine::Time::timeScale = 1.0f;
    }
    void place(const Vec3& p, const Vec3& euler) {
        rig.bike->transform().setPositionAndRotation(p, engine::math::fromEuler(euler));
        rig.body->setVelocity(Vec3(0));
        rig.body->setAngularVelocity(Vec3(0));
    }
    void watch(float seconds) {
        rig.ride(seconds, [&] {
            const float v = glm::length(rig.body->velocity()), w = glm::length(rig.body->angularVelocity());
            worstSpeed = std::isfinite(v) ? std::max(worstSpeed, v) : std::numeric_limits<float>::infinity();
            worstSpin = std::isfinite(w) ? std::max(worstSpin, w) : std::numeric_limits<float>::infinity();
        });
    }
};

// Each row: the bike dropped from 1.5 m at a pitch. A wheel that met the ground at a grazing
// angle once threw the body off at 88 m/s (nose down) or 10^21 m/s (on its tail).
struct Drop {
    const char* name;
    float pitch;  // (degrees) positive lowers the nose
};
class BikeDropTest : public BikeStabilityTest, public ::testing::WithParamInterface<Drop> {};

TEST_P(BikeDropTest, FallsWithoutGainingEnergy) {
    place(Vec3(0, 1.5f, 0), Vec3(GetParam().pitch, 0, 0));
    watch(4.0f);
    EXPECT_LT(worstSpeed, 7.0f) << "no faster than the fall itself (5.4 m/s from 1.5 m)";
    EXPECT_LT(worstSpin, 15.0f);
    const Vec3 p = rig.bike->transform().position();
    EXPECT_GT(p.y, 0.1f) << "resting on the ground, not in it";
    EXPECT_LT(p.y, 1.5f);
}

INSTANTIATE_TEST_SUITE_P(Pitches, BikeDropTest,
                         ::testing::Values(Drop{"TailSteep", -80}, Drop{"TailUpright", -89}, Drop{"Tail", -60},
                                           Drop{"NoseSteep", 60}, Drop{"Nose", 80}, Drop{"Flat", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A wheelie past 60° at speed, dropped back on its rear wheel: the strut lies nearly along the
// ground, and its forward speed once read as compression: the stop threw the bike 40 m/s upwards.
TEST_F(BikeStabilityTest, SteepWheelieLandingAtSpeedStaysOnTheGround) {
    for (float pitch : {-55.0f, -62.0f, -70.0f}) {
        place(Vec3(0, 1.4f, 0), Vec3(pitch, 0, 0));
        rig.body->setVelocity(Vec3(0, -2.0f, 17.0f));
        rig.hub->Vertical = 1;
        rig.hub->VerticalMassShift = -1;
        float highest = 0;
        worstSpeed = 0;
        watch(1.0f);
        rig.ride(1.0f, [&] { highest = std::max(highest, rig.bike->transform().position().y); });
        EXPECT_LT(worstSpeed, 27.0f) << pitch << "°: speeds up no faster than the drive can (7 m/s²)";
        EXPECT_LT(highest, 2.0f) << pitch << "°: not thrown into the air";
    }
}

TEST_F(BikeStabilityTest, BarrierTouchAtWalkingPaceStaysGentle) {
    // Level 3's right barrier, reached at about 6 m/s with half throttle and full right steer.
    rig.box("BarrierRight", Vec3(6, 0.5f, 70), Vec3(0.6f, 1, 160)).tag = "barrier";
    rig.hub->Vertical = 0.5f;
    rig.hub->Horizontal = 1.0f;
    float arrival = 0;
    rig.ride(10.0f, [&] {
        if (arrival == 0 && rig.bike->transform().position().x > 4.5f) arrival = glm::length(rig.body->velocity());
        if (arrival > 0) {
            worstSpeed = std::max(worstSpeed, glm::length(rig.body->velocity()));
            worstSpin = std::max(worstSpin, glm::length(rig.body->angularVelocity()));
        }
    });
    ASSERT_GT(arrival, 3.0f) << "the ride reaches the barrier";
    EXPECT_LT(worstSpeed, arrival + 2.0f) << "the barrier takes speed, it does not give it";
    EXPECT_LT(worstSpin, 6.0f);
    EXPECT_LT(rig.bike->transform().position().x, 6.0f) << "on this side of the barrier";
}

TEST_F(BikeStabilityTest, PitchedPastTheVerticalItIsNotTurnedRound) {
    // Read back as Euler angles this pose is pitch 80°, yaw 180°, roll 180°; writing its roll as 0
    // used to turn the bike round in one step.
    place(Vec3(0, 3.0f, 0), Vec3(-100, 0, 0));
    const Vec3 forward = rig.bike->transform().forward();
    rig.ride(0.02f);
    const engine::Quat simulated = rig.body->rotation();  // the shown pose blends in the one before
    EXPECT_GT(glm::dot(simulated * Vec3(0, 0, 1), forward), 0.99f);
    EXPECT_NEAR((simulated * Vec3(1, 0, 0)).x, 1.0f, 1e-3f) << "no roll added either";
}

// --- the watchdog -------------------------------------------------------------------------------

struct WatchdogTest : BikeStabilityTest {
    game::BikeWatchdog* dog = nullptr;
    Vec3 start{0.0f};
    WatchdogTest() {
        dog = rig.bike->getComponent<game::BikeWatchdog>();
        if (!dog) ADD_FAILURE() << "the template carries a watchdog";
        start = rig.bike->transform().position();
        rig.hub->Vertical = 0.6f;
        rig.ride(1.0f);
    }
    void expectBackAtRest() const {
        EXPECT_NEAR(glm::distance(rig.bike->transform().position(), start), 0.0f, 0.05f);
        EXPECT_LT(glm::length(rig.body->velocity()), 0.5f);
    }
};

TEST_F(WatchdogTest, ARideWithoutFaultsIsLeftAlone) {
    engine::LogCapture log;
    rig.hub->Horizontal = 0.5f;
    rig.ride(3.0f);
    EXPECT_EQ(dog->catches(), 0);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(WatchdogTest, NonFiniteBodyIsPutBackWithOneWarning) {
    engine::LogCapture log;
    rig.body->setVelocity(Vec3(std::nanf(""), 0, 0));
    rig.ride(0.02f);
    EXPECT_EQ(log.count(engine::LogLevel::Warning, "Bike watchdog: non-finite body; put back"), 1);
    rig.hub->Vertical = 0;
    rig.ride(0.02f);
    expectBackAtRest();
    rig.ride(1.0f);
    EXPECT_EQ(dog->catches(), 1);
    EXPECT_TRUE(std::isfinite(rig.bike->transform().position().y));
}

TEST_F(WatchdogTest, RunawayBodyIsPutBack) {
    engine::LogCapture log;
    rig.body->setVelocity(Vec3(0, 0, 300));
    rig.ride(0.02f);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].text.find("Bike watchdog: runaway body"), std::string::npos);
    rig.hub->Vertical = 0;
    rig.ride(0.02f);
    expectBackAtRest();
}

TEST_F(WatchdogTest, AHardLandingIsNotAFault) {
    engine::LogCapture log;
    place(Vec3(0, 1.0f, 20), Vec3(0));
    rig.body->setVelocity(Vec3(0, -30, 10));
    rig.ride(1.0f);
    EXPECT_EQ(dog->catches(), 0);
    EXPECT_GT(rig.bike->transform().position().y, 0.2f) << "on the ground, not through it";
}

// The rider's ragdoll ignores the bike; the bike riding through a tumbling limb is not a tunnel.
TEST_F(WatchdogTest, RidingThroughWhatTheBikeIgnoresIsNotAFault) {
    const Vec3 p = rig.bike->transform().position();
    engine::SceneObject& limb = rig.box("Hips", p + Vec3(0, 0.4f, 3.0f), Vec3(0.3f, 0.3f, 0.3f));
    engine::RigidBody& limbBody = limb.addComponent<engine::RigidBody>();
    limbBody.setIsKinematic(true);
    rig.body->ignoreCollisionWith(limbBody);
    rig.ride(2.0f);
    ASSERT_GT(rig.bike->transform().position().z, p.z + 4.0f) << "rode past it";
    EXPECT_EQ(dog->catches(), 0);
}

TEST_F(WatchdogTest, BelowTheWorldFloorInASandboxStartsAgain) {
    engine::LogCapture log;
    rig.hub->Vertical = 0;
    place(Vec3(0, dog->worldFloor - 1.0f, 0), Vec3(0));
    rig.ride(0.04f);
    EXPECT_EQ(log.count(engine::LogLevel::Warning, "Bike watchdog: below the world floor; put back"), 1);
    expectBackAtRest();
}

}  // namespace

namespace {

struct BrakingTest : BikeStabilityTest {};

// Each row: the stick straight from a throttle to full back at 80 km/h.
struct BrakeCase {
    const char* name;
    float throttle;  // the stick before braking
};
class BrakeAfterThrottleTest : public BrakingTest, public ::testing::WithParamInterface<BrakeCase> {};

TEST_P(BrakeAfterThrottleTest, StopsWithinFiftyMetresFromEighty) {
    rig.hub->Vertical = 1.0f;
    for (int i = 0; i < 1000 && rig.bc->bikeSpeed < 80.0f; ++i) rig.ride(engine::Time::fixedDeltaTime);
    rig.hub->Vertical = GetParam().throttle;
    rig.ride(engine::Time::fixedDeltaTime);
    ASSERT_GT(rig.bc->bikeSpeed, 78.0f);
    const float z0 = rig.bike->transform().position().z;
    rig.hub->Vertical = -1.0f;
    float stopped = -1;   // (m) where the bike stood still
    float driveLeft = 0;  // (N·m) on the rear wheel as it stopped; holding the stick back later reverses
    rig.ride(12.0f, [&] {
        if (stopped < 0 && rig.bc->bikeSpeed < 1.0f) {
            stopped = rig.bike->transform().position().z - z0;
            driveLeft = rig.rear->motorTorque;
        }
    });
    ASSERT_GT(stopped, 0.0f) << "it stops";
    EXPECT_LT(stopped, 50.0f);
    EXPECT_EQ(driveLeft, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(FromThrottle, BrakeAfterThrottleTest,
                         ::testing::Values(BrakeCase{"FullThrottle", 1.0f}, BrakeCase{"StickThrottle", 1 / 1.112f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The brake button with the stick back and the rider's weight forward, from 40 km/h: a stoppie
// that comes back down. Past the vertical it used to snap round and land facing sideways.
TEST_F(BikeStabilityTest, StoppieWithTheWeightForwardRisesAndComesBackStraight) {
    rig.hub->Vertical = 0.8f;
    for (int i = 0; i < 1000 && rig.bc->bikeSpeed < 40.0f; ++i) rig.ride(engine::Time::fixedDeltaTime);
    const Vec3 heading = rig.bike->transform().forward();
    rig.hub->Vertical = -1.0f;
    rig.hub->rearBrakeOn = true;
    rig.hub->VerticalMassShift = 1.0f;
    float top = 0;  // (degrees) nose down
    rig.ride(3.0f, [&] { top = std::max(top, rig.pitch()); });
    EXPECT_GT(top, 10.0f);
    EXPECT_LT(top, 40.0f);
    EXPECT_NEAR(rig.pitch(), 0.0f, 2.0f) << "back on both wheels";
    EXPECT_GT(glm::dot(rig.bike->transform().forward(), heading), 0.999f) << "facing the way it came";
}

}  // namespace
