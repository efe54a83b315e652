// The stunt spins: camera blend, update mode, sounds, time scale and when the drive control goes.
#include "game/rider/bikeStunts.h"

#include <gtest/gtest.h>

#include <string_view>

#include "engine/audio/AudioSystem.h"
#include "engine/core/App.h"
#include "engine/core/Device.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/tween/TweenSystem.h"
#include "game/bike/camSwitcher.h"
#include "tests/game/bike/BikeRig.h"

namespace {

using engine::Vec3;
using engine::tween::UpdateMode;

// Waits and spins are measured against whole frames of this length: 0.26 s is 13 frames and still
// inside a 0.3 s wait, 0.34 s is 17 frames and past it.
constexpr double kFrame = 0.02;  // (s)

// Runs whole frames until `seconds` of real time have passed.
void run(engine::App& app, double seconds) {
    // Adding 0.5 before the cast rounds to the nearest frame. The quotient can land just under a
    // whole number, and plain truncation would then run one frame too few, 12 instead of 13 for
    // 0.26 s.
    const int n = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < n; ++i) app.frame(kFrame);
}

// The chase camera's component, switched off so its own field-of-view breathing stays out.
engine::Camera& addChaseCamera(engine::Scene& scene) {
    engine::SceneObject& rig = scene.createObject("CameraRig");
    auto& back = scene.createObject("BackCamera", &rig.transform()).addComponent<engine::Camera>();
    auto& cam = rig.addComponent<game::camSwitcher>();
    cam.backCamera = &back;
    cam.setEnabled(false);
    return back;
}

// A bike reduced to its transform, a sound source and the stunts, with no drive component. The
// camera rig is built before the first frame, because the stunts look the camera up when they
// start.
struct StuntsTest : ::testing::Test {
    engine::App app;
    engine::Camera* back = nullptr;
    engine::SceneObject* bike = nullptr;
    game::bikeStunts* stunts = nullptr;
    engine::AudioSource* sound = nullptr;

    StuntsTest() {
        app.addSystem<engine::TweenSystem>();
        app.addSystem<engine::AudioSystem>(engine::AudioSystem::Output::Silent);
        back = &addChaseCamera(app.scene());
        bike = &app.scene().createObject("rigid_bike");
        sound = &bike->addComponent<engine::AudioSource>();
        sound->playOnAwake = false;
        stunts = &bike->addComponent<game::bikeStunts>();
        stunts->audioSource = sound;
        stunts->audioClips = {engine::AudioClip::silence("whoosh", 1.0f)};
        // Blending by half keeps every stage distinguishable: from 60 towards 40 gives 50, and
        // from there back towards 60 gives 55.
        stunts->backCameraMoveSpeed = 0.5f;
        stunts->fieldOfView = 40;
        stunts->rotationAngleStunt_1 = Vec3(0, 90, 0);
        stunts->duration = 0.5f;
        stunts->fieldOfView2 = 80;
        stunts->rotationAngleStunt_2 = Vec3(0, 0, 30);
        stunts->duration_2 = 0.4f;
        stunts->fieldOfView3 = 70;
        stunts->rotationAngleStunt_3 = Vec3(-60, 0, 0);
        stunts->duration_3 = 0.5f;
        stunts->updateType = UpdateMode::Late;
        app.frame(kFrame);
    }
    float yaw() const { return bike->transform().eulerAngles().y; }
};

TEST_F(StuntsTest, FindsTheChaseCameraAtStart) {
    ASSERT_NE(stunts->camera(), nullptr);
    EXPECT_EQ(stunts->camera()->backCamera.get(), back);
}

TEST_F(StuntsTest, FieldOfViewIsOneBlendByTheClampedFactor) {
    struct Case {
        float factor;
        float expected;
    };
    // The blend starts from the current value, so the field of view is put back to 60 on each
    // pass. Factor 0.5 gives 60 + (40 - 60) * 0.5 = 50; 2 is held to 1 and lands on 40, and -1 is
    // held to 0 and leaves 60.
    for (Case c : {Case{0.5f, 50}, Case{1, 40}, Case{2, 40}, Case{0, 60}, Case{-1, 60}}) {
        back->fieldOfView = 60;
        stunts->backCameraMoveSpeed = c.factor;
        stunts->Set_Field_Of_View(40);
        EXPECT_FLOAT_EQ(back->fieldOfView, c.expected) << "factor " << c.factor;
    }
}

TEST_F(StuntsTest, StuntOneWidensAtOnceSpinsAfterTheWaitAndComesHalfwayBack) {
    back->fieldOfView = 60;
    stunts->DO_Stunt_1(0.3f);
    // No frame has run since the call, so the first blend and the tween mode are set inside
    // `DO_Stunt_1` itself, ahead of the wait.
    EXPECT_FLOAT_EQ(back->fieldOfView, 50);  // at the stunt start
    EXPECT_EQ(engine::tween::defaultUpdateMode(), UpdateMode::Late);
    run(app, 0.26);
    EXPECT_NEAR(yaw(), 0, 1e-3f);  // still waiting
    EXPECT_FALSE(stunts->camera()->cameraAngle);
    run(app, 0.1);
    EXPECT_TRUE(stunts->camera()->cameraAngle);
    EXPECT_GT(yaw(), 1);
    run(app, 0.6);
    EXPECT_NEAR(yaw(), 90, 0.5f);
    EXPECT_FALSE(stunts->camera()->cameraAngle);
    EXPECT_FLOAT_EQ(back->fieldOfView, 55);  // halfway back towards 60, not 60
    EXPECT_EQ(engine::tween::defaultUpdateMode(), UpdateMode::Normal);
}

TEST_F(StuntsTest, TheSpinRunsInTheStuntsUpdateMode) {
    stunts->updateType = UpdateMode::Manual;
    stunts->DO_Stunt_1(0.1f);
    run(app, 1.0);
    EXPECT_NEAR(yaw(), 0, 1e-3f);  // a manual tween advances only when told
    EXPECT_EQ(engine::tween::defaultUpdateMode(), UpdateMode::Manual);
    // One step of 1 s outlasts the 0.5 s spin, so it finishes the turn and also brings the default
    // mode back to Normal.
    engine::tween::manualUpdate(1.0f);
    EXPECT_NEAR(yaw(), 90, 0.5f);
    EXPECT_EQ(engine::tween::defaultUpdateMode(), UpdateMode::Normal);
}

// The limit lies between the two cases: 2048 MB still gets a scale of 2 after the stunt, 2049 MB
// gets 1. Neither is the scale that was in force during the stunt.
TEST_F(StuntsTest, StuntTwoEndsWithTheGameplayTimeScaleByMemorySize) {
    struct Case {
        int memoryMB;
        float scaleDuring;
        float scaleAfter;
    };
    for (Case c : {Case{2048, 1.3f, 2.0f}, Case{2049, 0.6f, 1.0f}}) {
        engine::Device::overrideMemoryMB(c.memoryMB);
        bike->transform().setRotation(engine::Quat(1, 0, 0, 0));
        stunts->DO_STUNT_2(0.7f);
        engine::Time::timeScale = c.scaleDuring;  // as the slow-motion ramp leaves it
        // The stunt needs 0.7 + 0.4 = 1.1 s. After 0.6 s of real time it cannot be over even if
        // the scale speeds it up, 0.6 * 1.3 = 0.78 s; after 2.6 s it is over even when slowed
        // down, 2.6 * 0.6 = 1.56 s.
        run(app, 0.6);
        EXPECT_FLOAT_EQ(engine::Time::timeScale, c.scaleDuring) << c.memoryMB;
        run(app, 2.0);
        EXPECT_FLOAT_EQ(engine::Time::timeScale, c.scaleAfter) << c.memoryMB;
        EXPECT_NEAR(bike->transform().eulerAngles().z, 30, 0.5f);
        EXPECT_FALSE(stunts->camera()->cameraAngle);  // stunt 2 never holds the camera
        engine::Time::timeScale = 1;
    }
}

// `oneShots()` lists the shots still sounding rather than a history: after 1.1 s the first clip
// has dropped out, so the later shot brings the size back to 1, not to 2.
TEST_F(StuntsTest, ASecondSoundShotWhileOnePlaysIsIgnored) {
    stunts->PlayAudioShot();
    stunts->PlayAudioShot();
    EXPECT_EQ(sound->oneShots().size(), 1u);
    run(app, 1.1);  // the clip is 1 s long
    EXPECT_FALSE(sound->isPlaying());
    stunts->PlayAudioShot();
    EXPECT_EQ(sound->oneShots().size(), 1u);
    EXPECT_TRUE(sound->isPlaying());
}

TEST_F(StuntsTest, NoClipsPlayNothing) {
    stunts->audioClips.clear();
    stunts->PlayAudioShot();
    EXPECT_FALSE(sound->isPlaying());
}

// The blend runs upwards here: 60 towards 70 by half is 65 at the call, and 65 back towards 60 is
// 62.5 at the end. The sound waits for the spin at 0.3 s, so the call itself stays silent.
TEST_F(StuntsTest, StuntThreeSetsTheModeAtOnceAndShootsOneSoundAtTheSpin) {
    back->fieldOfView = 60;
    stunts->DO_STUNT_3(0.3f);
    EXPECT_FLOAT_EQ(back->fieldOfView, 65);
    EXPECT_EQ(engine::tween::defaultUpdateMode(), UpdateMode::Late);
    EXPECT_FALSE(sound->isPlaying());
    run(app, 0.34);
    EXPECT_EQ(sound->oneShots().size(), 1u);  // the second shot found the first one sounding
    EXPECT_TRUE(stunts->camera()->cameraAngle);
    run(app, 0.6);
    EXPECT_FALSE(stunts->camera()->cameraAngle);
    EXPECT_FLOAT_EQ(back->fieldOfView, 62.5f);
}

TEST_F(StuntsTest, ASpinTurnsThroughTheWholeAuthoredTurnUpToOneFullTurn) {
    // Summed frame by frame: along the shortest arc a full turn ends where it began and turns
    // nothing, and 270 turns 90 the other way.
    struct Case {
        Vec3 turn;
        float turned;      // (degrees) summed over the spin
        float endsAwayBy;  // (degrees) from the pose it started in
    };
    const Case cases[] = {
        {{0, 360, 0}, 360, 0},   // a spin
        {{-360, 0, 0}, 360, 0},  // a back flip
        {{0, 0, 360}, 360, 0},   // a barrel roll
        {{0, -270, 0}, 270, 90},
        {{0, 450, 0}, 360, 0},   // held to one full turn
        {{0, 90, 0}, 90, 90},
    };
    for (const Case& c : cases) {
        bike->transform().setRotation(engine::math::fromEuler(Vec3(-15, 40, 0)));  // off a ramp, heading aside
        const engine::Quat start = bike->transform().rotation();
        stunts->rotationAngleStunt_1 = c.turn;
        stunts->duration = 0.6f;
        stunts->DO_Stunt_1(0.1f);
        float turned = 0;
        engine::Quat last = start;
        for (int i = 0; i < 60; ++i) {
            app.frame(kFrame);
            const engine::Quat now = bike->transform().rotation();
            // `angleBetween` gives the smallest angle between two poses, so over the whole spin it
            // could not tell 270 degrees from 90. In one frame a 0.6 s full turn averages 360 / 30
            // = 12 degrees, small enough for the sum to follow the real path.
            turned += engine::math::angleBetween(last, now);
            last = now;
        }
        EXPECT_NEAR(turned, c.turned, 1.0f) << c.turn.x << " " << c.turn.y << " " << c.turn.z;
        EXPECT_NEAR(engine::math::angleBetween(start, last), c.endsAwayBy, 0.5f)
            << c.turn.x << " " << c.turn.y << " " << c.turn.z;
        EXPECT_FALSE(stunts->stuntUnderWay());
    }
}

// ---- with a real bike: when the drive control goes and comes back ----------------------------

struct StuntsOnABikeTest : ::testing::Test {
    game::test::BikeRig rig;
    game::bikeStunts* stunts = nullptr;

    StuntsOnABikeTest() {
        // The override is global and other tests set it too. 4096 lies above the 2048 limit, so a
        // stunt 2 that ends or is ended brings the scale back to 1.
        engine::Device::overrideMemoryMB(4096);  // gameplay time scale 1
        engine::tween::reset();
        rig.app.addSystem<engine::TweenSystem>();
        addChaseCamera(rig.app.scene());
        rig.spawn();
        stunts = &rig.bike->addComponent<game::bikeStunts>();
        stunts->rotationAngleStunt_1 = Vec3(0, 0, 20);
        stunts->rotationAngleStunt_2 = Vec3(0, 0, 20);
        stunts->rotationAngleStunt_3 = Vec3(0, 0, 20);
        stunts->duration = stunts->duration_2 = stunts->duration_3 = 0.4f;
        rig.ride(0.1f);
    }
};

// With a 0.3 s wait and a 0.4 s spin the checks fall at 0.26 s (waiting), 0.34 s (spinning) and
// 0.84 s, past the end at 0.7 s. Stunt 2 leaves the drive component enabled at all three.
TEST_F(StuntsOnABikeTest, ControlIsTakenOnlyWhenTheSpinStarts) {
    // Plain functions rather than member pointers: GCC 12's sanitizer instrumentation misreads
    // calls through a member pointer held in an array.
    using Start = void (*)(game::bikeStunts&);
    struct Case {
        Start start;
        bool takesControl;
        const char* name;
    };
    const Case cases[] = {{[](game::bikeStunts& s) { s.DO_Stunt_1(0.3f); }, true, "stunt 1"},
                          {[](game::bikeStunts& s) { s.DO_STUNT_2(0.3f); }, false, "stunt 2"},
                          {[](game::bikeStunts& s) { s.DO_STUNT_3(0.3f); }, true, "stunt 3"}};
    for (const Case& c : cases) {
        c.start(*stunts);
        rig.ride(0.26f);
        EXPECT_TRUE(rig.bc->enabled()) << c.name << ": still riding during the wait";
        rig.ride(0.08f);
        EXPECT_EQ(rig.bc->enabled(), !c.takesControl) << c.name << ": spinning";
        rig.ride(0.5f);
        EXPECT_TRUE(rig.bc->enabled()) << c.name << ": handed back";
    }
}

TEST_F(StuntsOnABikeTest, APutBackEndsTheStuntsUnderWayAndHandsEverythingBack) {
    struct Case {
        const char* name;
        bool slowMotion;
        float endAfter;  // (s) from the stunt's start
    };
    const Case cases[] = {{"stunt 1 mid-spin", false, 0.5f},
                          {"stunt 3 mid-spin", false, 0.5f},
                          {"stunt 2 still waiting", true, 0.2f},
                          {"stunt 2 mid-spin", true, 0.5f}};
    for (const Case& c : cases) {
        // The label picks the stunt: without slow motion, a name that does not begin with "stunt
        // 3" runs stunt 1, so renaming a case can change what it tests.
        const bool three = std::string_view(c.name).starts_with("stunt 3");
        if (c.slowMotion) {
            stunts->DO_STUNT_2(0.3f);
            engine::Time::timeScale = 0.6f;  // as the slow-motion ramp leaves it
        } else if (three) {
            stunts->DO_STUNT_3(0.3f);
        } else {
            stunts->DO_Stunt_1(0.3f);
        }
        rig.ride(c.endAfter);
        stunts->EndStunts();
        const engine::Quat putBack = engine::math::fromEuler(Vec3(0, 10, 0));
        // The pose is written after the stunts have ended, since a spin still running would turn
        // the bike away from it.
        rig.bike->transform().setRotation(putBack);
        EXPECT_TRUE(rig.bc->enabled()) << c.name;
        EXPECT_FALSE(stunts->camera()->cameraAngle) << c.name;
        EXPECT_FLOAT_EQ(engine::Time::timeScale, 1.0f) << c.name;
        EXPECT_EQ(engine::tween::defaultUpdateMode(), UpdateMode::Normal) << c.name;
        // Long enough for the stunt stopped earliest, at 0.2 s, to have run to its end. A spin
        // that survived would show as up to 20 degrees, against the 2 allowed here.
        rig.ride(0.6f);
        EXPECT_LT(engine::math::angleBetween(rig.bike->transform().rotation(), putBack), 2.0f)
            << c.name << ": nothing turns the bike after the put-back";
        EXPECT_FALSE(stunts->stuntUnderWay()) << c.name;
    }
    // With no stunt under way a put-back leaves the time scale to whoever set it.
    engine::Time::timeScale = 0.1f;
    stunts->EndStunts();
    EXPECT_FLOAT_EQ(engine::Time::timeScale, 0.1f);
}

}  // namespace
