// When a SoundPlayTime prop plays its clip, and when it removes itself.
#include "game/level_objects/SoundPlayTime.h"

#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace {

// Steps a speaker through 12 s of silent audio and compares the moments its clip starts with an
// expected timetable. Each Schedule row supplies the component's settings, the expected starts and
// whether the component should be gone at the end. The parameterised test runs once per row, and a
// separate test covers an object that has no audio source.
struct Schedule {
    const char* what;
    bool playOnAwake, loopCheck;
    float waitTime, loopWaitTime;
    std::vector<double> plays;  // (s) when the clip starts, within the first 12 s
    bool removed;               // the component is gone afterwards
};

class SoundPlayTimeTest : public ::testing::TestWithParam<Schedule> {
public:
    engine::App app;
    SoundPlayTimeTest() { app.addSystem<engine::AudioSystem>(engine::AudioSystem::Output::Silent); }
};

TEST_P(SoundPlayTimeTest, PlaysOnItsSchedule) {
    const Schedule& c = GetParam();
    constexpr double kFrame = 0.02;
    engine::SceneObject& speaker = app.scene().createObject("Speaker");
    auto& source = speaker.addComponent<engine::AudioSource>();
    source.playOnAwake = false;
    auto& timed = speaker.addComponent<game::SoundPlayTime>();
    timed.playOnAwake = c.playOnAwake;
    timed.loopCheck = c.loopCheck;
    timed.waitTime = c.waitTime;
    timed.loopWaitTime = c.loopWaitTime;
    // The clip is far shorter than the smallest gap between plays, 2 s, so the source falls silent
    // in between and each play is seen as a new start.
    timed.sound01 = engine::AudioClip::silence("horn", 0.2f);

    std::vector<double> starts;
    bool was = false;
    // Frame 0 is sampled before the app has advanced, to catch a play that starts at once; the
    // other 600 frames of 0.02 s make up the 12 s.
    for (int frame = 0; frame <= 600; ++frame) {
        if (frame > 0) app.frame(kFrame);
        const bool now = source.isPlaying();
        if (now && !was) starts.push_back(engine::Time::time);
        was = now;
    }
    // Stops here on a mismatch, because the loop below indexes both lists together.
    ASSERT_EQ(starts.size(), c.plays.size()) << c.what;
    for (size_t i = 0; i < starts.size(); ++i) EXPECT_NEAR(starts[i], c.plays[i], 1.5 * kFrame) << c.what << " play " << i;
    EXPECT_EQ(speaker.getComponent<game::SoundPlayTime>() == nullptr, c.removed) << c.what;
    EXPECT_EQ(source.playOnAwake, c.playOnAwake) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundPlayTimeTest,
    ::testing::Values(Schedule{"DelayedRepeating", false, true, 1, 5, {1, 6, 11}, false},
                      Schedule{"DelayedOnce", false, false, 1, 5, {1}, true},
                      Schedule{"AtStartOnce", true, false, 1, 5, {0}, true},
                      // The first repeat waits for both the delay and the gap.
                      Schedule{"AtStartRepeating", true, true, 3, 2, {0, 3, 5, 7, 9, 11}, false}),
    [](const ::testing::TestParamInfo<Schedule>& info) { return std::string(info.param.what); });

TEST(SoundPlayTimeAlone, WithoutAnAudioSourceItStaysSilentAndHarmless) {
    engine::App app;
    engine::SceneObject& speaker = app.scene().createObject("Speaker");
    auto& timed = speaker.addComponent<game::SoundPlayTime>();
    timed.waitTime = 0.1f;
    // 20 frames cover 0.4 s, well past the 0.1 s wait. The component has to disable itself and
    // stay on the object, as it is still read below.
    app.runFrames(20, 0.02);
    EXPECT_FALSE(timed.enabled());
}

}  // namespace
