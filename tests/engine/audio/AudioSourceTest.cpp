/*
 * Checks when a source counts as playing and where its clip stands, by stepping an App in frames
 * of 0.1 s and asking the source in between. The fixture has one source and silent clips of 1 s
 * and 0.5 s, which last 10 and 5 frames at normal pitch. AudioListener's pause and volume are
 * static and outlive a test, so the fixture sets them before each one.
 */
#include "engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine::test {
namespace {

// Timing must read the same whichever output opened, so every case runs on both.
struct AudioSourceTest : ::testing::TestWithParam<AudioSystem::Output> {
    // Declared first because the members below are created from it, and members are initialised in
    // order of declaration.
    App app;
    AudioSystem& audio = app.addSystem<AudioSystem>(GetParam());
    SceneObject& obj = app.scene().createObject("Speaker");
    AudioSource& source = obj.addComponent<AudioSource>();
    std::shared_ptr<AudioClip> second = AudioClip::silence("second", 1.0f);
    std::shared_ptr<AudioClip> half = AudioClip::silence("half", 0.5f);

    AudioSourceTest() {
        AudioListener::pause = false;
        AudioListener::volume = 1;
        source.clip = second;
    }
    ~AudioSourceTest() override { AudioListener::pause = false; }
    void frames(int n) { app.runFrames(n, 0.1); }
};

// The clip lasts 1 s divided by the pitch: at pitch 2 that is 0.5 s, so it still plays after 4
// frames and is over after 5.
TEST_P(AudioSourceTest, ClipPlaysForItsLengthTimesPitch) {
    struct Case {
        float pitch;
        int framesStillPlaying;
    };
    for (const Case c : {Case{1.0f, 9}, Case{2.0f, 4}, Case{0.5f, 19}}) {
        source.pitch = c.pitch;
        source.play();
        EXPECT_TRUE(source.isPlaying());
        frames(c.framesStillPlaying);
        EXPECT_TRUE(source.isPlaying()) << "pitch " << c.pitch;
        frames(1);
        EXPECT_FALSE(source.isPlaying()) << "pitch " << c.pitch;
    }
}

TEST_P(AudioSourceTest, LoopKeepsPlayingAndWraps) {
    source.loop = true;
    source.play();
    // 3.5 s is three whole passes and half of a fourth, so the time reads 0.5.
    frames(35);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.5, 1e-6);
    source.loop = false;  // the current pass is the last
    frames(5);
    EXPECT_FALSE(source.isPlaying());
}

TEST_P(AudioSourceTest, OneShotsCountAsPlayingAndStopEndsThem) {
    source.playOneShot(half);
    source.playOneShot(second, 0.5f);
    EXPECT_TRUE(source.isPlaying());
    frames(5);
    EXPECT_EQ(source.oneShots().size(), 1u);  // the half-second one is over
    EXPECT_TRUE(source.isPlaying());
    frames(5);
    EXPECT_FALSE(source.isPlaying());

    source.play();
    source.playOneShot(second);
    source.stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(source.oneShots().empty());
}

TEST_P(AudioSourceTest, PlayRestartsTheClip) {
    source.play();
    frames(6);
    source.play();
    EXPECT_EQ(source.time(), 0.0);
    // 15 frames have run in all, more than the clip's 10, so only the restart keeps it playing.
    frames(9);
    EXPECT_TRUE(source.isPlaying());
}

TEST_P(AudioSourceTest, GlobalPauseHoldsEverySourceButNotTimeScale) {
    source.play();
    source.playOneShot(half);
    frames(3);
    AudioListener::pause = true;
    // Two seconds, longer than either clip, pass without moving anything. Afterwards the one-shot
    // has 0.2 s left and the clip 0.7 s, which the frames below use up.
    frames(20);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.3, 1e-6);
    AudioListener::pause = false;
    Time::timeScale = 0;  // audio runs on real time: a stopped game clock does not hold it
    frames(2);
    EXPECT_EQ(source.oneShots().size(), 0u);
    frames(5);
    EXPECT_FALSE(source.isPlaying());
}

TEST_P(AudioSourceTest, PauseOfOneSourceHoldsItWithItsOneShots) {
    source.play();
    source.playOneShot(half);
    frames(2);
    source.pause();
    // Unlike the listener's pause, pausing the source itself makes it read as not playing.
    EXPECT_FALSE(source.isPlaying());
    frames(10);
    source.unPause();
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.2, 1e-6);
    frames(8);
    EXPECT_FALSE(source.isPlaying());
}

TEST_P(AudioSourceTest, PlayOnAwakeAndDisabledSources) {
    SceneObject& quiet = app.scene().createObject("Music");
    // Inactive before the component is added, so play-on-awake has to wait for setActive(true).
    quiet.setActive(false);
    AudioSource& music = quiet.addComponent<AudioSource>();
    music.clip = second;
    EXPECT_FALSE(music.isPlaying());
    quiet.setActive(true);
    EXPECT_TRUE(music.isPlaying());  // play-on-awake when it goes live
    music.setEnabled(false);
    EXPECT_FALSE(music.isPlaying());  // disabling stops it

    LogCapture logs;
    music.play();
    music.playOneShot(half);
    EXPECT_FALSE(music.isPlaying());
    EXPECT_TRUE(logs.contains("Can not play a disabled audio source (/Music)"));
}

INSTANTIATE_TEST_SUITE_P(Outputs, AudioSourceTest,
                         ::testing::Values(AudioSystem::Output::Auto, AudioSystem::Output::Silent),
                         [](const auto& info) { return info.param == AudioSystem::Output::Auto ? "Auto" : "Silent"; });

}  // namespace
}  // namespace engine::test
