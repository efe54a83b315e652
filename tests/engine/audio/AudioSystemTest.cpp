// What the audio system hands its output: where spatial voices are heard from, and how it lives
// through a device that goes away and comes back.
#include "engine/audio/AudioSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine::test {
namespace {

// A device the test can pull out: it records what it is told and reports the plug's state.
struct FakeDevice {
    bool plugged = true;
    int opened = 0;
    std::vector<VoiceState> last;
};

class FakeBackend : public AudioBackend {
public:
    explicit FakeBackend(FakeDevice& d) : d_(d) {}
    const char* name() const override { return "fake"; }
    void sync(const std::vector<VoiceState>& audible, bool) override { d_.last = audible; }
    int maxVoices() const override { return 8; }
    bool connected() const override { return d_.plugged; }

private:
    FakeDevice& d_;
};

struct AudioSystemTest : ::testing::Test {
    FakeDevice device;
    App app;
    AudioSystem& audio = app.addSystem<AudioSystem>([this]() -> std::unique_ptr<AudioBackend> {
        if (!device.plugged) return nullptr;
        ++device.opened;
        return std::make_unique<FakeBackend>(device);
    });
    SceneObject& ears = app.scene().createObject("Camera");
    SceneObject& speaker = app.scene().createObject("Bike");
    AudioSource& source = speaker.addComponent<AudioSource>();

    AudioSystemTest() {
        AudioListener::pause = false;
        AudioListener::volume = 1;
        ears.addComponent<AudioListener>();
        source.clip = AudioClip::silence("engine", 1.0f);
        source.loop = true;
        source.play();
    }
    void frames(int n) { app.runFrames(n, 0.1); }
};

TEST_F(AudioSystemTest, SpatialVoicesAreHeardFromTheListener) {
    ears.transform().setPositionAndRotation(Vec3(10, 0, 0), math::fromEuler(0, 90, 0));  // facing +x
    speaker.transform().setPosition(Vec3(10, 2, 5));  // 5 m along +z: to the listener's left
    struct Case {
        float blend;
        Vec3 heard;
        bool spatial;
    };
    for (const Case c : {Case{1, {-5, 2, 0}, true}, Case{0.5f, {-2.5f, 1, 0}, true}, Case{0, {0, 0, 0}, false}}) {
        source.spatialBlend = c.blend;
        frames(1);
        ASSERT_EQ(device.last.size(), 1u);
        const VoiceState& v = device.last[0];
        EXPECT_EQ(v.spatial, c.spatial) << c.blend;
        EXPECT_NEAR(v.relativePosition.x, c.heard.x, 1e-4f) << c.blend;
        EXPECT_NEAR(v.relativePosition.y, c.heard.y, 1e-4f) << c.blend;
        EXPECT_NEAR(v.relativePosition.z, c.heard.z, 1e-4f) << c.blend;
    }
}

TEST_F(AudioSystemTest, ALostDeviceLeavesTheGameSilentUntilOneIsBack) {
    frames(3);
    ASSERT_STREQ(audio.backendName(), "fake");
    EXPECT_EQ(device.opened, 1);

    LogCapture logs;
    device.plugged = false;  // the headset is pulled out
    frames(1);
    EXPECT_STREQ(audio.backendName(), "silent");
    EXPECT_TRUE(logs.contains("Audio device lost (fake): the game goes on silent"));
    frames(30);  // three seconds without a device: tries, finds none
    EXPECT_TRUE(source.isPlaying()) << "the clock goes on without a device";
    EXPECT_EQ(device.opened, 1);

    device.last.clear();
    device.plugged = true;  // back
    frames(static_cast<int>(AudioSystem::kReopenInterval / 0.1) + 1);
    EXPECT_STREQ(audio.backendName(), "fake");
    EXPECT_EQ(device.opened, 2) << "opened once more, not every frame";
    ASSERT_EQ(device.last.size(), 1u);
    EXPECT_NEAR(device.last[0].position, source.time(), 1e-9) << "the voice carries on where the clock says";
}

// OpenAL is opened on demand: with it (OpenAL Soft's null driver, as the tests run) the device
// opens through every function of the table; without it the game is silent after one warning.
TEST(AudioOutputTest, OpenAlIsOpenedOnDemandAndItsAbsenceLeavesTheGameSilent) {
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    if (!drivers || std::string(drivers) != "null") GTEST_SKIP() << "needs OpenAL Soft's null driver";
    {
        App app;
        EXPECT_STREQ(app.addSystem<AudioSystem>(AudioSystem::Output::Auto).backendName(), "openal");
    }
    LogCapture logs;
    App app;
    AudioSystem& audio = app.addSystem<AudioSystem>([] { return openOpenAlBackend("libopenal-not-installed.so.1"); });
    EXPECT_STREQ(audio.backendName(), "silent");
    int warnings = 0;
    for (const LogLine& l : logs.lines())
        if (l.level == LogLevel::Warning) {
            ++warnings;
            EXPECT_NE(l.text.find("libopenal-not-installed.so.1"), std::string::npos) << l.text;
        }
    EXPECT_EQ(warnings, 1);
}

}  // namespace
}  // namespace engine::test
