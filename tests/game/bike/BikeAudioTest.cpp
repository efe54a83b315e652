// The engine heard: layers by engine speed, start-up and restart timing, the gear clunk, the skid
// rules and the bike's sound switch, all on the silent output whose clock matches a device's.
#include "game/bike/BikeAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "tests/game/bike/BikeRig.h"

namespace game::test {
namespace {

using engine::AudioClip;
using engine::AudioSource;

struct BikeAudioTest : ::testing::Test {
    BikeRig rig;
    AudioSource* authored = nullptr;
    BikeAudio* audio = nullptr;
    // Lengths tell the clips apart in the voices.
    std::shared_ptr<AudioClip> start = AudioClip::silence("start", 1.5f);
    std::shared_ptr<AudioClip> gear = AudioClip::silence("gear", 0.25f);
    std::shared_ptr<AudioClip> idle = AudioClip::silence("idle", 1.0f);
    std::shared_ptr<AudioClip> high = AudioClip::silence("high", 0.5f);
    std::shared_ptr<AudioClip> skid = AudioClip::silence("skid", 1.0f);

    BikeAudioTest() {
        engine::AudioListener::pause = false;
        rig.app.addSystem<engine::InputSystem>();
        rig.app.addSystem<engine::AudioSystem>(engine::AudioSystem::Output::Silent);
        rig.spawn();
    }
    ~BikeAudioTest() override { engine::Input::reset(); }

    // The authored source as the bike templates carry it, then the component; start-up runs on the next frame.
    void equip(bool soundOn = true, bool withClips = true) {
        authored = &rig.bike->addComponent<AudioSource>();
        authored->playOnAwake = false;
        authored->loop = true;
        authored->setEnabled(soundOn);
        audio = &rig.bike->addComponent<BikeAudio>();
        if (withClips) {
            audio->engineStartSound = start;
            audio->gearingSound = gear;
            audio->IdleRPM = idle;
            audio->highRPM = high;
            audio->skid = skid;
        }
    }
    void frames(int n) { rig.app.runFrames(n, 1.0 / 60.0); }
    static int shotsOf(const AudioSource& s, const std::shared_ptr<AudioClip>& clip) {
        int n = 0;
        for (const auto& v : s.oneShots()) n += v.clip == clip;
        return n;
    }
    // Holds the bike still with the drive model off, so a test sets the outputs it reads.
    void takeOver() {
        rig.ride(1.0f);  // settle on the wheels
        rig.bc->setEnabled(false);
    }
};

TEST_F(BikeAudioTest, LayersCrossFadeAndPitchByEngineSpeed) {
    equip();
    takeOver();
    rig.bc->MaxEngineRPM = 8000;
    struct Case {
        float rpm;
        float idlePitch, idleVolume, highPitch, highVolume;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {4000, 1.5f, 0.5f, 0.5f, 0.5f},   // half way: both at half volume
        {-4000, 1.5f, 0.5f, 0.5f, 0.5f},  // the wheel turning backwards counts by its size
        {0, 1.0f, 1.0f, 0.0f, 0.0f},      // idle alone
        {8000, 2.0f, 0.0f, 1.0f, 1.0f},   // high alone at its own pitch
        {nan, 1.0f, 1.0f, 0.0f, 0.0f},    // NaN never reaches the pitch
        {inf, 3.0f, 0.0f, 2.0f, 1.0f},    // nor does a runaway: the pitch holds at twice the top
        {1e30f, 3.0f, 0.0f, 2.0f, 1.0f},
    };
    for (const Case& c : cases) {
        rig.bc->EngineRPM = c.rpm;
        frames(1);
        EXPECT_FLOAT_EQ(audio->idleLayer()->pitch, c.idlePitch) << c.rpm;
        EXPECT_FLOAT_EQ(audio->idleLayer()->volume, c.idleVolume) << c.rpm;
        EXPECT_FLOAT_EQ(audio->highLayer()->pitch, c.highPitch) << c.rpm;
        EXPECT_FLOAT_EQ(audio->highLayer()->volume, c.highVolume) << c.rpm;
    }
    rig.bc->MaxEngineRPM = 0;  // an unset template
    rig.bc->EngineRPM = 5000;
    frames(1);
    EXPECT_FLOAT_EQ(audio->idleLayer()->pitch, 1.0f);
}

TEST_F(BikeAudioTest, ThePlayersVolumeScalesTheMix) {
    equip();
    authored->volume = 0.4f;  // what the gameplay set-up wrote from the saved setting
    takeOver();
    rig.bc->MaxEngineRPM = 8000;
    rig.bc->EngineRPM = 2000;
    frames(1);
    EXPECT_FLOAT_EQ(audio->idleLayer()->volume, 0.4f * 0.75f);
    EXPECT_FLOAT_EQ(audio->highLayer()->volume, 0.4f * 0.25f);
}

TEST_F(BikeAudioTest, StartUpSoundThenBothLoopsASecondLater) {
    equip();
    frames(1);
    EXPECT_EQ(shotsOf(*authored, start), 1);
    ASSERT_NE(audio->highLayer(), nullptr);
    EXPECT_TRUE(audio->highLayer()->loop);
    EXPECT_FALSE(audio->highLayer()->isPlaying());
    frames(55);  // 0.93 s
    EXPECT_FALSE(audio->highLayer()->isPlaying());
    frames(6);
    EXPECT_EQ(authored->clip, idle);
    ASSERT_TRUE(authored->mainVoice());
    EXPECT_TRUE(authored->mainVoice()->loop);
    EXPECT_TRUE(audio->highLayer()->isPlaying());
    frames(120);  // loops keep going
    EXPECT_TRUE(audio->highLayer()->isPlaying());
    EXPECT_TRUE(authored->mainVoice());
}

TEST_F(BikeAudioTest, RestartKeyRestartsOncePerPressNotPerFrameHeld) {
    equip();
    frames(90);  // running on idle
    ASSERT_TRUE(authored->mainVoice());
    std::set<uint64_t> starts;  // every start-up voice ever heard
    auto watch = [&](int n) {
        for (int i = 0; i < n; ++i) {
            frames(1);
            for (const auto& v : authored->oneShots())
                if (v.clip == start) starts.insert(v.id);
        }
    };
    watch(1);
    starts.clear();
    engine::Input::pressKey("R");
    watch(3);  // held for three frames
    EXPECT_EQ(starts.size(), 1u);
    EXPECT_FALSE(authored->mainVoice()) << "the idle stops for the restart";
    engine::Input::releaseKey("R");
    watch(1);
    engine::Input::pressKey("R");  // a second press half a second after the first
    watch(27);
    engine::Input::releaseKey("R");
    EXPECT_EQ(starts.size(), 2u);
    // Only the newest restart brings the idle back, a second after its press.
    watch(30);
    EXPECT_FALSE(authored->mainVoice()) << "the first press's idle would have cut into the second start";
    watch(4);
    EXPECT_TRUE(authored->mainVoice());
}

TEST_F(BikeAudioTest, EachGearChangePlaysTheClunkOnce) {
    equip();
    takeOver();
    const int g = rig.bc->CurrentGear;
    frames(1);
    EXPECT_EQ(shotsOf(*authored, gear), 0);
    rig.bc->CurrentGear = g + 1;
    frames(3);
    EXPECT_EQ(shotsOf(*authored, gear), 1);
    rig.bc->CurrentGear = g;
    frames(1);
    EXPECT_EQ(shotsOf(*authored, gear), 2);
}

TEST_F(BikeAudioTest, FrontBrakeInFullSkidsOnceAndStopsWhenEasedOrSlow) {
    equip();
    takeOver();
    AudioSource& player = *audio->skidPlayer();
    const float power = rig.bc->frontBrakePower;
    rig.bc->bikeSpeed = 30;
    rig.front->brakeTorque = power;  // brake button with the stick fully back
    frames(1);
    ASSERT_TRUE(player.mainVoice());
    const uint64_t voice = player.mainVoice()->id;
    frames(10);
    ASSERT_TRUE(player.mainVoice());
    EXPECT_EQ(player.mainVoice()->id, voice) << "started once, not restarted every frame";
    EXPECT_TRUE(audio->isSkidingFront);

    rig.front->brakeTorque = power * 0.99f;  // the stick eased off
    frames(1);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(audio->isSkidingFront);

    rig.front->brakeTorque = power;
    frames(1);
    EXPECT_TRUE(player.isPlaying());
    rig.bc->bikeSpeed = 1.0f;  // walking pace: stops whatever the brake
    frames(1);
    EXPECT_FALSE(player.isPlaying());
    rig.bc->bikeSpeed = std::numeric_limits<float>::quiet_NaN();
    frames(1);
    EXPECT_FALSE(player.isPlaying()) << "a NaN speed is no speed";
}

TEST_F(BikeAudioTest, RearSlideSkidsOnlyOnTheGround) {
    equip();
    takeOver();
    rig.bc->bikeSpeed = 40;
    rig.rear->sidewaysFriction.stiffness = 0.4f;
    frames(1);
    EXPECT_TRUE(audio->isSkidingRear);
    EXPECT_TRUE(audio->skidPlayer()->isPlaying());
    rig.rear->sidewaysFriction.stiffness = 1.0f;  // grip back
    frames(1);
    EXPECT_FALSE(audio->skidPlayer()->isPlaying());

    rig.app.scene().destroy(*rig.app.find("Floor"));  // the bike drops: both wheels in the air
    rig.ride(0.2f);
    ASSERT_FALSE(rig.rear->isGrounded());
    rig.rear->sidewaysFriction.stiffness = 0.4f;
    frames(1);
    EXPECT_FALSE(audio->isSkidingRear) << "a wheel in the air does not skid";
}

// The gameplay set-up keeps the bike's (first) source off until the start and switches it off at
// the end of the level; the sources made here must follow.
TEST_F(BikeAudioTest, CreatedSourcesFollowTheBikesSoundSwitch) {
    equip(/*soundOn=*/false);
    {
        engine::LogCapture logs;
        frames(90);
        EXPECT_EQ(
            logs.count(engine::LogLevel::Warning, "Can not play a one-shot on a disabled audio source (/rigid_bike)"),
            0);
    }
    EXPECT_FALSE(audio->highLayer()->enabled());
    EXPECT_FALSE(audio->skidPlayer()->enabled());
    EXPECT_FALSE(authored->isPlaying());
    EXPECT_FALSE(audio->highLayer()->isPlaying());

    authored->setEnabled(true);  // the start
    frames(1);
    EXPECT_TRUE(audio->highLayer()->enabled());
    EXPECT_EQ(shotsOf(*authored, start), 1) << "the engine starts with the ride";
    frames(61);
    EXPECT_TRUE(audio->highLayer()->isPlaying());

    authored->setEnabled(false);  // the level is over
    frames(1);
    EXPECT_FALSE(audio->highLayer()->enabled());
    EXPECT_FALSE(audio->highLayer()->isPlaying());
    EXPECT_FALSE(audio->skidPlayer()->enabled());
}

TEST_F(BikeAudioTest, MissingSourceOrClipsWarnAndTheBikeStillRides) {
    {
        engine::LogCapture logs;
        audio = &rig.bike->addComponent<BikeAudio>();  // no authored source at all
        frames(2);
        EXPECT_TRUE(logs.contains(
            "BikeAudio on /rigid_bike needs a BikeController and an audio source: the bike rides silent"));
    }
    rig.bike->scene()->destroy(*audio);
    frames(1);
    engine::LogCapture logs;
    equip(true, /*withClips=*/false);
    audio->IdleRPM = idle;
    rig.hub->Vertical = 0.6f;
    rig.ride(2.0f);
    EXPECT_TRUE(logs.contains("BikeAudio on /rigid_bike: no clip for engineStartSound; that sound is left out"));
    EXPECT_TRUE(logs.contains("BikeAudio on /rigid_bike: no clip for skid; that sound is left out"));
    EXPECT_FALSE(logs.contains("BikeAudio on /rigid_bike: no clip for IdleRPM; that sound is left out"));
    EXPECT_GT(rig.bc->bikeSpeed, 5.0f);
    EXPECT_EQ(authored->clip, idle);
}

}  // namespace
}  // namespace game::test
