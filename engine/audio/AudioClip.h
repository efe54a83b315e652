#pragma once
// Sound data: 16-bit PCM, interleaved when it has more than one channel.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    // Reads a RIFF WAVE file: PCM of 8, 16, 24 or 32 bits, or 32-bit float; one or two channels.
    // Null (and `error`) when the file cannot be read or is not such a file. Only the header is
    // read here; the sound data is read and converted the first time samples() is asked for, so
    // a silent run (tests, scenarios) never pays for it.
    static std::shared_ptr<AudioClip> loadWav(const std::filesystem::path& file, std::string& error);
    static std::shared_ptr<AudioClip> fromSamples(std::string name, int frequency, int channels,
                                                  std::vector<int16_t> samples);
    // Silence of a given length; tests use it for timing.
    static std::shared_ptr<AudioClip> silence(std::string name, float seconds, int frequency = 22050);

    const std::string& name() const { return name_; }
    int frequency() const { return frequency_; }  // (Hz) sample frames per second
    int channels() const { return channels_; }
    int64_t frames() const { return frames_; }
    double length() const { return frequency_ > 0 ? static_cast<double>(frames()) / frequency_ : 0; }  // (s)
    // Interleaved 16-bit samples; empty when a file that read well at first can no longer be read.
    const std::vector<int16_t>& samples() const;
    // Unique for the life of the program; back ends key their buffers by it.
    uint64_t serial() const { return serial_; }

private:
    struct Pending;  // where a file's sound data is, until it is decoded
    AudioClip() = default;
    std::string name_;
    int frequency_ = 0;
    int channels_ = 0;
    int64_t frames_ = 0;
    mutable std::vector<int16_t> samples_;
    mutable std::shared_ptr<Pending> pending_;
    uint64_t serial_ = 0;
};

}  // namespace engine
