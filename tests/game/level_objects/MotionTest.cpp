// Stunt ramps: the pushes they add and the stunts they start.
#include "game/level_objects/Motion.h"

#include <gtest/gtest.h>

#include "engine/core/Device.h"
#include "engine/render/Camera.h"
#include "game/bike/camSwitcher.h"
#include "game/rider/bikeStunts.h"
#include "tests/game/level_objects/LevelFixture.h"

namespace {

using engine::Vec3;

// Sends the bike's collider into a ramp by calling onTriggerEnter directly, then measures the
// effect on velocity, field of view, sound, time scale and side camera. SetUp prepares the
// cameras, the bike with its stunts and a ramp whose stunt flags are left for each test to set.
// Pushes show up in the velocity only after a physics step, so velocityAfterStep runs a frame
// before reading, while the other effects can be checked straight after enter().
struct MotionTest : ::testing::Test, game::test::LevelFixture {
    game::Motion* ramp = nullptr;
    game::bikeStunts* stunts = nullptr;
    engine::Camera* back = nullptr;
    engine::SceneObject* side = nullptr;
    engine::AudioSource* sound = nullptr;

    void SetUp() override {
        // Fixes the memory size, since slow motion depends on it and would otherwise vary with the
        // machine running the tests.
        engine::Device::overrideMemoryMB(4096);
        engine::SceneObject& rig = make("CameraRig");
        back = &make("BackCamera", &rig).addComponent<engine::Camera>();
        auto& cam = rig.addComponent<game::camSwitcher>();
        cam.backCamera = back;
        cam.setEnabled(false);  // keep its own field-of-view changes out
        side = &make("SideCamera");
        side->setActive(false);

        buildBike();
        // Facing +x, so forward and up are not the world's z and y by accident.
        bike->transform().setRotation(engine::math::fromEuler(Vec3(0, 90, 0)));
        sound = &bike->addComponent<engine::AudioSource>();
        sound->playOnAwake = false;
        stunts = &bike->addComponent<game::bikeStunts>();
        stunts->audioSource = sound;
        stunts->audioClips = {engine::AudioClip::silence("whoosh", 2.0f)};
        // At 0.5 each field-of-view blend covers half the remaining distance, so the order of two
        // blends shows in the result.
        stunts->backCameraMoveSpeed = 0.5f;
        stunts->fieldOfView = 40;
        stunts->fieldOfView3 = 80;
        stunts->rotationAngleStunt_2 = Vec3(0, 0, 30);
        stunts->duration_2 = 0.2f;

        ramp = &make("Ramp").addComponent<game::Motion>();
        ramp->stunt_1_Force = 300;
        ramp->stunt_2_Force = 2;
        ramp->upForce = Vec3(0, 100, 0);
        ramp->stunt_3_Force = 3;
        ramp->upForce_3 = Vec3(0, 50, 10);
        ramp->sideCamera = side;
        ramp->stunt_4_Force = 0.5f;
        ramp->upForce_Stunt4 = Vec3(0, 200, 0);
        frames(1);
        // Set after the first frame, so every test starts its blends from exactly 60.
        back->fieldOfView = 60;
    }
    void enter() { ramp->onTriggerEnter(*playerCollider); }
    // Velocity gained over the next physics step (m/s).
    Vec3 velocityAfterStep() {
        frames(1);
        return body->velocity();
    }
};

TEST_F(MotionTest, NoFlagDoesNothing) {
    enter();
    EXPECT_NEAR(glm::length(velocityAfterStep()), 0, 1e-5f);
    EXPECT_FLOAT_EQ(back->fieldOfView, 60);
    EXPECT_FALSE(sound->isPlaying());
    EXPECT_FLOAT_EQ(engine::Time::timeScale, 1);
}

TEST_F(MotionTest, StuntOneAndFourAddBothPushesAndStartBothStuntsInOrder) {
    ramp->stunt1 = true;
    ramp->stunt_4 = true;
    enter();
    // Stunt 1 blends 60 towards 40, then stunt 3 blends towards 80: 50, then 65 (70, 55 the other way).
    EXPECT_FLOAT_EQ(back->fieldOfView, 65);
    const Vec3 up(0, 1, 0), forward(1, 0, 0);
    // Upwards this gives (300 + 200 * 0.5) * 0.02 = 8 m/s, and 0.02 m/s along the heading. The
    // body's mass of 180 does not appear, so the pushes act as accelerations.
    const Vec3 expected = (up * 300.0f + forward + Vec3(0, 200, 0) * 0.5f) * 0.02f;
    const Vec3 v = velocityAfterStep();
    EXPECT_NEAR(v.x, expected.x, 1e-3f);
    EXPECT_NEAR(v.y, expected.y, 1e-3f);
    EXPECT_NEAR(v.z, expected.z, 1e-3f);
}

TEST_F(MotionTest, StuntTwoPushesAlongTheHeadingAndPlaysTheSound) {
    ramp->stunt2 = true;
    enter();
    EXPECT_TRUE(sound->isPlaying());
    const Vec3 v = velocityAfterStep();
    EXPECT_NEAR(v.x, 0.02f, 1e-4f);  // the unit heading, unscaled
    EXPECT_NEAR(v.y, 200 * 0.02f, 1e-3f);
}

TEST_F(MotionTest, EveryPassPushesAgain) {
    ramp->stunt2 = true;
    enter();
    const float once = velocityAfterStep().y;
    enter();
    // The body keeps its speed between passes, so this reading holds both pushes: 4 m/s after the
    // first, 8 m/s after the second.
    EXPECT_NEAR(velocityAfterStep().y, 2 * once, 1e-3f);
}

TEST_F(MotionTest, SlowMotionDelayAndTimeScaleByMemorySize) {
    struct Case {
        int memoryMB;
        float delay;
        float scale;
    };
    // 2048 and 2049 pin the boundary: 2048 MB still belongs to the low-memory values.
    for (Case c : {Case{1024, 1.2f, 1.3f}, Case{2048, 1.2f, 1.3f}, Case{2049, 0.7f, 0.6f}, Case{8192, 0.7f, 0.6f}}) {
        EXPECT_FLOAT_EQ(game::Motion::slowMotionDelay(c.memoryMB), c.delay) << c.memoryMB;
        EXPECT_FLOAT_EQ(game::Motion::slowMotionTimeScale(c.memoryMB), c.scale) << c.memoryMB;
    }
}

TEST_F(MotionTest, StuntThreeStartsTheSlowMotionStuntAndTheSideCamera) {
    struct Case {
        int memoryMB;
        float delay;
        float scale;
    };
    for (Case c : {Case{2048, 1.2f, 1.3f}, Case{2049, 0.7f, 0.6f}}) {
        engine::Device::overrideMemoryMB(c.memoryMB);
        // Undoes the spin left by the previous case, because the check before the delay expects a
        // z angle of 0.
        bike->transform().setRotation(engine::Quat(1, 0, 0, 0));
        side->setActive(false);
        ramp->stunt3 = true;
        enter();
        ramp->stunt3 = false;
        EXPECT_FLOAT_EQ(engine::Time::timeScale, c.scale) << c.memoryMB;
        EXPECT_TRUE(side->activeSelf());
        // The spin starts after `delay` scaled seconds, which is delay / scale of real time.
        seconds((c.delay - 0.06f) / c.scale);
        EXPECT_NEAR(bike->transform().eulerAngles().z, 0, 1e-3f) << c.memoryMB;
        // Scaled time is now 0.04 s past the delay (1.2 - 0.06 + 0.1 = 1.24 in the first case), so
        // the 0.2 s spin must have begun.
        seconds(0.1f / c.scale);
        EXPECT_GT(bike->transform().eulerAngles().z, 0.5f) << c.memoryMB;
        seconds(0.5f / c.scale);
        EXPECT_FLOAT_EQ(engine::Time::timeScale, c.memoryMB <= 2048 ? 2.0f : 1.0f);  // the stunt's own reset
        // The time scale is static and the low-memory case leaves it at 2, so it is put back by
        // hand before anything else runs.
        engine::Time::timeScale = 1;
    }
}

TEST_F(MotionTest, OtherTagsAreIgnored) {
    // With all four flags on, a reaction of any kind would show; the tag differs from the expected
    // one only in case.
    ramp->stunt1 = ramp->stunt2 = ramp->stunt3 = ramp->stunt_4 = true;
    playerCollider->object().tag = "playercollider";
    enter();
    EXPECT_NEAR(glm::length(velocityAfterStep()), 0, 1e-5f);
    EXPECT_FLOAT_EQ(back->fieldOfView, 60);
    EXPECT_FALSE(side->activeSelf());
}

}  // namespace
