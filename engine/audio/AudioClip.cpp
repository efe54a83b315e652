#include "engine/audio/AudioClip.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace engine {
namespace {

std::atomic<uint64_t> nextSerial{1};

uint32_t u32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

int16_t fromFloat(float f) {
    if (!(f == f)) return 0;  // NaN
    f = f < -1.0f ? -1.0f : (f > 1.0f ? 1.0f : f);
    return static_cast<int16_t>(std::lround(f * 32767.0f));
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::fromSamples(std::string name, int frequency, int channels,
                                                  std::vector<int16_t> samples) {
    std::shared_ptr<AudioClip> c(new AudioClip());
    c->name_ = std::move(name);
    c->frequency_ = frequency;
    c->channels_ = channels;
    c->samples_ = std::move(samples);
    c->serial_ = nextSerial++;
    return c;
}

std::shared_ptr<AudioClip> AudioClip::silence(std::string name, float seconds, int frequency) {
    const auto frames = static_cast<size_t>(std::llround(static_cast<double>(seconds) * frequency));
    return fromSamples(std::move(name), frequency, 1, std::vector<int16_t>(frames, 0));
}

std::shared_ptr<AudioClip> AudioClip::loadWav(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file.string();
        return nullptr;
    }
    const std::vector<unsigned char> d(std::istreambuf_iterator<char>(in), {});
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0) {
        error = file.filename().string() + " is not a WAVE file";
        return nullptr;
    }
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const unsigned char* data = nullptr;
    size_t dataSize = 0;
    for (size_t at = 12; at + 8 <= d.size();) {
        const uint32_t size = u32(&d[at + 4]);
        const unsigned char* body = &d[at + 8];
        const size_t available = std::min<size_t>(size, d.size() - at - 8);
        if (std::memcmp(&d[at], "fmt ", 4) == 0 && available >= 16) {
            format = u16(body);
            channels = u16(body + 2);
            rate = u32(body + 4);
            bits = u16(body + 14);
            if (format == 0xFFFE && available >= 26) format = u16(body + 24);  // extensible: the sub-format
        } else if (std::memcmp(&d[at], "data", 4) == 0) {
            data = body;
            dataSize = available;
        }
        at += 8 + static_cast<size_t>(size) + (size & 1);  // chunks are word aligned
    }
    const std::string name = file.stem().string();
    if (!data || rate == 0 || channels == 0 || channels > 2) {
        error = file.filename().string() + ": no mono or stereo sound data";
        return nullptr;
    }
    std::vector<int16_t> out;
    const size_t bytes = bits / 8;
    if (bytes == 0 || !((format == 1 && bits <= 32) || (format == 3 && bits == 32))) {
        error = file.filename().string() + ": unsupported sample format";
        return nullptr;
    }
    const size_t count = dataSize / bytes / channels * channels;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* s = data + i * bytes;
        if (format == 3) {
            float f;
            std::memcpy(&f, s, 4);
            out.push_back(fromFloat(f));
        } else if (bits == 8) {
            out.push_back(static_cast<int16_t>((static_cast<int>(s[0]) - 128) << 8));
        } else {  // little-endian signed; keep the top 16 bits
            out.push_back(static_cast<int16_t>(s[bytes - 2] | (s[bytes - 1] << 8)));
        }
    }
    return fromSamples(name, static_cast<int>(rate), channels, std::move(out));
}

}  // namespace engine
