#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "tests/support/TempContentDir.h"

namespace engine::test {
namespace {

namespace fs = std::filesystem;

// A minimal RIFF WAVE writer, so the reader is checked against bytes laid out by hand.
std::vector<char> wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<char>& data,
                      bool extraChunk = false) {
    std::vector<char> out;
    // resize + memcpy rather than insert: GCC 12 at -O3 reports a false stringop-overflow for an
    // insert at the end of a vector that starts empty.
    auto put = [&](const void* p, size_t n) {
        const size_t at = out.size();
        out.resize(at + n);
        std::memcpy(out.data() + at, p, n);
    };
    auto u32 = [&](uint32_t v) { put(&v, 4); };
    auto u16 = [&](uint16_t v) { put(&v, 2); };
    put("RIFF", 4);
    u32(0);  // size left 0: readers must not trust it
    put("WAVE", 4);
    if (extraChunk) {
        put("LIST", 4);
        u32(3);
        put("abc\0", 4);  // odd size, padded
    }
    put("fmt ", 4);
    u32(16);
    u16(format);
    u16(channels);
    u32(rate);
    u32(rate * channels * bits / 8);
    u16(static_cast<uint16_t>(channels * bits / 8));
    u16(bits);
    put("data", 4);
    u32(static_cast<uint32_t>(data.size()));
    put(data.data(), data.size());
    return out;
}

fs::path writeTemp(const char* name, const std::vector<char>& bytes) {
    const fs::path p = fs::temp_directory_path() / name;
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

TEST(AudioClipTest, ReadsPcmAndFloatWaves) {
    struct Case {
        const char* name;
        uint16_t format, channels, bits;
        std::vector<char> data;
        std::vector<int16_t> samples;
        bool extraChunk;
    };
    const float half = 0.5f, minusOne = -1.0f;
    std::vector<char> floats(8);
    std::memcpy(floats.data(), &half, 4);
    std::memcpy(floats.data() + 4, &minusOne, 4);
    const Case cases[] = {
        {"pcm16.wav", 1, 1, 16, {0x01, 0x00, char(0xFF), char(0x7F)}, {1, 32767}, false},
        {"pcm8.wav", 1, 1, 8, {char(0x80), char(0xFF), 0x00}, {0, 127 << 8, -32768}, true},
        {"stereo-float.wav", 3, 2, 32, floats, {16384, -32767}, false},
        {"pcm24.wav", 1, 1, 24, {0x00, 0x34, 0x12}, {0x1234}, false},
    };
    for (const Case& c : cases) {
        std::string error;
        auto clip = AudioClip::loadWav(
            writeTemp(c.name, wav(c.format, c.channels, 22050, c.bits, c.data, c.extraChunk)), error);
        ASSERT_TRUE(clip) << c.name << ": " << error;
        EXPECT_EQ(clip->samples(), c.samples) << c.name;
        EXPECT_EQ(clip->channels(), c.channels) << c.name;
        EXPECT_EQ(clip->frequency(), 22050) << c.name;
        EXPECT_DOUBLE_EQ(clip->length(), static_cast<double>(c.samples.size() / c.channels) / 22050.0) << c.name;
    }
}

TEST(AudioClipTest, KnowsItsLengthFromTheHeaderAndReadsTheDataOnlyWhenAsked) {
    std::string error;
    const fs::path file = writeTemp("lazy.wav", wav(1, 2, 11025, 16, std::vector<char>(11025 * 4)));
    auto clip = AudioClip::loadWav(file, error);
    ASSERT_TRUE(clip) << error;
    fs::remove(file);  // a silent run never reads the sound data...
    EXPECT_EQ(clip->frames(), 11025);
    EXPECT_DOUBLE_EQ(clip->length(), 1.0);
    EXPECT_TRUE(clip->samples().empty());  // ...and a file gone since plays nothing rather than failing
    EXPECT_EQ(clip->frames(), 11025);
}

TEST(AudioClipTest, RejectsWhatItCannotPlay) {
    std::string error;
    EXPECT_FALSE(AudioClip::loadWav(fs::temp_directory_path() / "no-such-file.wav", error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    EXPECT_FALSE(AudioClip::loadWav(writeTemp("text.wav", {'h', 'e', 'l', 'l', 'o'}), error));
    EXPECT_EQ(error, "text.wav is not a WAVE file");
    EXPECT_FALSE(AudioClip::loadWav(writeTemp("surround.wav", wav(1, 6, 22050, 16, std::vector<char>(12))), error));
    EXPECT_EQ(error, "surround.wav: no mono or stereo sound data");
    EXPECT_FALSE(AudioClip::loadWav(writeTemp("adpcm.wav", wav(2, 1, 22050, 4, std::vector<char>(4))), error));
    EXPECT_EQ(error, "adpcm.wav: unsupported sample format");
}

// A player's copy missing a sound, or with a broken one, still loads its scenes: the sound is
// left out with a warning that names it, and the rest plays.
TEST(AudioClipContentTest, AMissingOrBrokenSoundIsLeftOutAndTheSceneStillLoads) {
    registerCoreComponents();
    registerAudioComponents();
    testsupport::TempContentDir content;
    content.put("sounds/broken.wav", "RIFF....WAVEnot really");
    content.put("scenes/s.json", R"({"objects": [
        {"name": "Gone", "components": [{"type": "AudioSource", "fields": {"clip": "asset:sounds/none.wav"}}]},
        {"name": "Broken", "components": [{"type": "AudioSource", "fields": {"clip": "asset:sounds/broken.wav"}}]}]})");
    LogCapture logs;
    Scene scene("s", 0);
    std::vector<ContentError> errors;
    EXPECT_TRUE(buildSceneFile("scenes/s.json", scene, errors)) << (errors.empty() ? "" : errors[0].text());
    EXPECT_TRUE(
        logs.contains("content/scenes/s.json:/objects/0/components/0/fields/clip: /Gone: asset:sounds/none.wav: "
                      "missing file; left out"));
    bool brokenNamed = false;
    for (const LogLine& l : logs.lines())
        brokenNamed |= l.text.find("/Broken: asset:sounds/broken.wav") != std::string::npos;
    EXPECT_TRUE(brokenNamed);
    for (SceneObject* r : scene.roots()) EXPECT_EQ(r->getComponent<AudioSource>()->clip, nullptr) << r->name;
    // A path out of content/ is still refused outright: that is no missing sound.
    content.put("scenes/out.json", R"({"objects": [
        {"name": "Out", "components": [{"type": "AudioSource", "fields": {"clip": "asset:../x.wav"}}]}]})");
    Scene other("out", 0);
    errors.clear();
    EXPECT_FALSE(buildSceneFile("scenes/out.json", other, errors));
    scene.destroyAll();
    other.destroyAll();
}

}  // namespace
}  // namespace engine::test
