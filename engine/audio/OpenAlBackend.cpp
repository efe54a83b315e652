// The OpenAL Soft back end: one AL buffer per clip (kept while the back end lives), a fixed pool
// of AL sources handed to the audible voices.
#include <AL/al.h>
#include <AL/alc.h>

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
                alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);  // no positional sound: the game mixes flat
                alSource3f(src, AL_POSITION, 0, 0, 0);
                alSourcef(src, AL_SEC_OFFSET, static_cast<ALfloat>(v.position));
                alSourcei(src, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
                alSourcef(src, AL_GAIN, v.gain);
                alSourcef(src, AL_PITCH, std::clamp(v.pitch, 0.01f, 4.0f));
                if (!paused) alSourcePlay(src);
                continue;
            }
            src = it->second;
            alSourcei(src, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
            alSourcef(src, AL_GAIN, v.gain);
            alSourcef(src, AL_PITCH, std::clamp(v.pitch, 0.01f, 4.0f));
            ALint state = 0;
            alGetSourcei(src, AL_SOURCE_STATE, &state);
            if (paused && state == AL_PLAYING) alSourcePause(src);
            if (!paused && state == AL_PAUSED) alSourcePlay(src);
            if (!paused && (state == AL_INITIAL)) alSourcePlay(src);
        }
    }

private:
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
