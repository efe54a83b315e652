// The OpenAL Soft back end: one AL buffer per clip (kept while the back end lives), a fixed pool
// of AL sources handed to the audible voices.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <map>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr int kPoolSize = 32;

class OpenAlBackend : public AudioBackend {
public:
    OpenAlBackend(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
        hasDisconnect_ = alcIsExtensionPresent(device_, "ALC_EXT_disconnect") == ALC_TRUE;
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        alGetError();
        alGenSources(kPoolSize, pool_);
        if (alGetError() != AL_NO_ERROR) poolSize_ = 0;
        for (int i = 0; i < poolSize_; ++i) free_.push_back(pool_[i]);
    }
    ~OpenAlBackend() override {
        for (ALuint s : pool_) alSourceStop(s);
        if (poolSize_) alDeleteSources(poolSize_, pool_);
        for (auto& [serial, buffer] : buffers_) alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    const char* name() const override { return "openal"; }
    int maxVoices() const override { return poolSize_; }

    bool connected() const override {
        if (!hasDisconnect_) return true;
        ALCint yes = ALC_TRUE;
        alcGetIntegerv(device_, ALC_CONNECTED, 1, &yes);
        return yes == ALC_TRUE;
    }

    void sync(const std::vector<VoiceState>& audible, bool paused) override {
        // Stop voices no longer listed.
        for (auto it = playing_.begin(); it != playing_.end();) {
            const bool listed = std::any_of(audible.begin(), audible.end(), [&](auto& v) { return v.id == it->first; });
            if (listed) {
                ++it;
                continue;
            }
            alSourceStop(it->second);
            alSourcei(it->second, AL_BUFFER, 0);
            free_.push_back(it->second);
            it = playing_.erase(it);
        }
        for (const VoiceState& v : audible) {
            auto it = playing_.find(v.id);
            ALuint src = 0;
            if (it == playing_.end()) {
                if (free_.empty()) continue;
                const ALuint buffer = bufferFor(*v.clip);
                if (!buffer) continue;
                src = free_.back();
                free_.pop_back();
                playing_[v.id] = src;
                alSourcei(src, AL_BUFFER, static_cast<ALint>(buffer));
                // Positions arrive already in the listener's frame, so the AL listener never moves.
                alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
                alSourcef(src, AL_SEC_OFFSET, static_cast<ALfloat>(v.position));
                place(src, v);
                if (!paused) alSourcePlay(src);
                continue;
            }
            src = it->second;
            place(src, v);
            ALint state = 0;
            alGetSourcei(src, AL_SOURCE_STATE, &state);
            if (paused && state == AL_PLAYING) alSourcePause(src);
            if (!paused && state == AL_PAUSED) alSourcePlay(src);
            if (!paused && (state == AL_INITIAL)) alSourcePlay(src);
        }
    }

private:
    static void place(ALuint src, const VoiceState& v) {
        alSourcei(src, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
        alSourcef(src, AL_GAIN, v.gain);
        alSourcef(src, AL_PITCH, std::clamp(v.pitch, 0.01f, 4.0f));
        // OpenAL looks down -z; our z points ahead.
        const Vec3& p = v.relativePosition;
        alSource3f(src, AL_POSITION, p.x, p.y, -p.z);
        alSourcef(src, AL_ROLLOFF_FACTOR, v.spatial ? 1.0f : 0.0f);
        alSourcef(src, AL_REFERENCE_DISTANCE, v.minDistance);
        alSourcef(src, AL_MAX_DISTANCE, v.maxDistance);
    }

    ALuint bufferFor(const AudioClip& clip) {
        auto it = buffers_.find(clip.serial());
        if (it != buffers_.end()) return it->second;
        ALuint b = 0;
        alGetError();
        alGenBuffers(1, &b);
        alBufferData(b, clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip.samples().data(),
                     static_cast<ALsizei>(clip.samples().size() * sizeof(int16_t)), clip.frequency());
        if (alGetError() != AL_NO_ERROR) {
            log::warning("OpenAL could not take the clip {}", clip.name());
            alDeleteBuffers(1, &b);
            b = 0;
        }
        buffers_[clip.serial()] = b;
        return b;
    }

    ALCdevice* device_;
    ALCcontext* context_;
    bool hasDisconnect_ = false;
    ALuint pool_[kPoolSize] = {};
    int poolSize_ = kPoolSize;
    std::vector<ALuint> free_;
    std::map<uint64_t, ALuint> playing_;  // voice id -> source
    std::map<uint64_t, ALuint> buffers_;  // clip serial -> buffer
};

}  // namespace

std::unique_ptr<AudioBackend> openOpenAlBackend() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return nullptr;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    return std::make_unique<OpenAlBackend>(device, context);
}

}  // namespace engine
