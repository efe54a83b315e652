/*
 * Builds audio clips from samples in memory or from WAV files. Loading a file walks its chunk
 * headers, checks the format and notes where the sound data lies, so the length is known at once;
 * the first call of samples() then opens the file again, converts everything to 16 bits and keeps
 * the result. The file must therefore stay in place and unchanged until that call. Every clip is
 * made through fromSamples, which hands out the serial number.
 */
#include "engine/audio/AudioClip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace engine {
namespace {

// Atomic, so clips made on different threads still get different numbers.
std::atomic<uint64_t> nextSerial{1};

// The top byte is widened first: shifted as an int, 0x80 or more would land in the sign bit.
uint32_t u32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

int16_t fromFloat(float f) {
    if (!(f == f)) return 0;  // NaN
    f = f < -1.0f ? -1.0f : (f > 1.0f ? 1.0f : f);
    return static_cast<int16_t>(std::lround(f * 32767.0f));
}

}  // namespace

struct AudioClip::Pending {
    std::filesystem::path file;
    uint16_t format = 0, bits = 0;
    uint64_t offset = 0;  // (bytes) of the data chunk's body
    size_t count = 0;     // samples, all channels
};

std::shared_ptr<AudioClip> AudioClip::fromSamples(std::string name, int frequency, int channels,
                                                  std::vector<int16_t> samples) {
    std::shared_ptr<AudioClip> c(new AudioClip());
    c->name_ = std::move(name);
    c->frequency_ = frequency;
    c->channels_ = channels;
    // Counts whole frames: 5 stereo samples make 2.
    c->frames_ = channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0;
    c->samples_ = std::move(samples);
    c->serial_ = nextSerial++;
    return c;
}

std::shared_ptr<AudioClip> AudioClip::silence(std::string name, float seconds, int frequency) {
    const auto frames = static_cast<size_t>(std::llround(static_cast<double>(seconds) * frequency));
    return fromSamples(std::move(name), frequency, 1, std::vector<int16_t>(frames, 0));
}

namespace {

// The file's descriptor for the header walk: a clip is read a few bytes at a time, at offsets, and
// a stream would read (and drop) a buffer's worth at every seek.
struct FileHandle {
    int fd;
    explicit FileHandle(const std::filesystem::path& file) : fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~FileHandle() {
        if (fd >= 0) ::close(fd);
    }
    // A short read counts as a failure, so the buffer is completely filled whenever this returns
    // true.
    bool read(void* out, size_t n, uint64_t at) const {
        return ::pread(fd, out, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
    }
};

}  // namespace

std::shared_ptr<AudioClip> AudioClip::loadWav(const std::filesystem::path& file, std::string& error) {
    const FileHandle in(file);
    struct stat st {};
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0) {
        error = "cannot open " + file.string();
        return nullptr;
    }
    const auto fileSize = static_cast<uint64_t>(std::max<off_t>(st.st_size, 0));
    unsigned char head[12] = {};
    if (fileSize < 12 || !in.read(head, 12, 0) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0) {
        error = file.filename().string() + " is not a WAVE file";
        return nullptr;
    }
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    bool haveData = false;
    uint64_t dataOffset = 0, dataSize = 0;
    // Walk the chunk headers only; the data chunk's body is read when the samples are wanted.
    for (uint64_t at = 12; at + 8 <= fileSize;) {
        unsigned char chunk[8];
        if (!in.read(chunk, 8, at)) break;
        const uint32_t size = u32(chunk + 4);
        // The size field may promise more than the file holds, so it is cut to what is left: a
        // chunk at 36 in a file of 1000 bytes has at most 956. The loop condition keeps the
        // subtraction from going below zero.
        const uint64_t available = std::min<uint64_t>(size, fileSize - at - 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
            unsigned char body[26] = {};
            if (!in.read(body, static_cast<size_t>(std::min<uint64_t>(available, 26)), at + 8)) break;
            format = u16(body);
            channels = u16(body + 2);
            rate = u32(body + 4);
            bits = u16(body + 14);
            if (format == 0xFFFE && available >= 26) format = u16(body + 24);  // extensible: the sub-format
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            haveData = true;
            dataOffset = at + 8;
            dataSize = available;
        }
        // Steps by the declared size, in 64 bits so that it cannot wrap; a body of 5 bytes takes 8
        // + 5 + 1 = 14.
        at += 8 + static_cast<uint64_t>(size) + (size & 1);  // chunks are word aligned
    }
    const std::string name = file.stem().string();
    if (!haveData || rate == 0 || channels == 0 || channels > 2) {
        error = file.filename().string() + ": no mono or stereo sound data";
        return nullptr;
    }
    const size_t bytes = bits / 8;
    if (bytes == 0 || !((format == 1 && bits <= 32) || (format == 3 && bits == 32))) {
        error = file.filename().string() + ": unsupported sample format";
        return nullptr;
    }
    auto pending = std::make_shared<Pending>();
    pending->file = file;
    pending->format = format;
    pending->bits = bits;
    pending->offset = dataOffset;
    // Drops an incomplete last frame: 10 bytes of 16-bit stereo are 5 samples, or 2 whole frames,
    // so the count is 4.
    pending->count = static_cast<size_t>(dataSize / bytes / channels * channels);
    auto clip = fromSamples(name, static_cast<int>(rate), channels, {});
    // fromSamples was given no samples and counted no frames, so the real number is set here.
    clip->frames_ = static_cast<int64_t>(pending->count / channels);
    clip->pending_ = std::move(pending);
    return clip;
}

const std::vector<int16_t>& AudioClip::samples() const {
    if (!pending_) return samples_;
    const Pending p = *pending_;
    // Cleared before reading, so a file that fails is not tried again and later calls return the
    // same empty vector. The copy above is needed because this can free the original.
    pending_.reset();
    const size_t bytes = p.bits / 8;
    std::vector<unsigned char> data(p.count * bytes);
    std::ifstream in(p.file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(p.offset));
    if (!in || !in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size())))
        return samples_;
    samples_.resize(p.count);
    for (size_t i = 0; i < p.count; ++i) {
        const unsigned char* s = data.data() + i * bytes;
        if (p.format == 3) {
            float f;
            std::memcpy(&f, s, 4);
            samples_[i] = fromFloat(f);
        } else if (p.bits == 8) {
            // 8-bit samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and
            // 255 becomes 32512.
            samples_[i] = static_cast<int16_t>((static_cast<int>(s[0]) - 128) << 8);
        } else {  // little-endian signed; keep the top 16 bits
            // The 24-bit bytes 56 34 12 (hex) give 0x1234; 16-bit samples pass unchanged.
            samples_[i] = static_cast<int16_t>(s[bytes - 2] | (s[bytes - 1] << 8));
        }
    }
    return samples_;
}

}  // namespace engine
