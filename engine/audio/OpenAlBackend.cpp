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
#include "engine/core/SharedLibrary.h"

namespace engine {
namespace {

// Also what maxVoices() reports when the pool could be created, so the system does not list more
// voices than there are sources.
constexpr int kPoolSize = 32;

// The part of OpenAL the back end uses, opened with the first device (kOpenAlLibrary).
struct AlApi {
    decltype(&::alcIsExtensionPresent) alcIsExtensionPresent;
    decltype(&::alDistanceModel) alDistanceModel;
    decltype(&::alGetError) alGetError;
    decltype(&::alGenSources) alGenSources;
    decltype(&::alSourceStop) alSourceStop;
    decltype(&::alDeleteSources) alDeleteSources;
    decltype(&::alDeleteBuffers) alDeleteBuffers;
    decltype(&::alcMakeContextCurrent) alcMakeContextCurrent;
    decltype(&::alcDestroyContext) alcDestroyContext;
    decltype(&::alcCloseDevice) alcCloseDevice;
    decltype(&::alcGetIntegerv) alcGetIntegerv;
    decltype(&::alSourcei) alSourcei;
    decltype(&::alSourcef) alSourcef;
    decltype(&::alSourcePlay) alSourcePlay;
    decltype(&::alGetSourcei) alGetSourcei;
    decltype(&::alSourcePause) alSourcePause;
    decltype(&::alSource3f) alSource3f;
    decltype(&::alGenBuffers) alGenBuffers;
    decltype(&::alBufferData) alBufferData;
    decltype(&::alcOpenDevice) alcOpenDevice;
    decltype(&::alcCreateContext) alcCreateContext;
};

// The chain stops at the first name that fails to bind and returns false. A function added to
// AlApi needs its own entry here, or its pointer is not filled in.
bool bindAl(SharedLibrary& lib, AlApi& api) {
    return lib.bind("alcIsExtensionPresent", api.alcIsExtensionPresent) &&
           lib.bind("alDistanceModel", api.alDistanceModel) && lib.bind("alGetError", api.alGetError) &&
           lib.bind("alGenSources", api.alGenSources) && lib.bind("alSourceStop", api.alSourceStop) &&
           lib.bind("alDeleteSources", api.alDeleteSources) && lib.bind("alDeleteBuffers", api.alDeleteBuffers) &&
           lib.bind("alcMakeContextCurrent", api.alcMakeContextCurrent) &&
           lib.bind("alcDestroyContext", api.alcDestroyContext) && lib.bind("alcCloseDevice", api.alcCloseDevice) &&
           lib.bind("alcGetIntegerv", api.alcGetIntegerv) && lib.bind("alSourcei", api.alSourcei) &&
           lib.bind("alSourcef", api.alSourcef) && lib.bind("alSourcePlay", api.alSourcePlay) &&
           lib.bind("alGetSourcei", api.alGetSourcei) && lib.bind("alSourcePause", api.alSourcePause) &&
           lib.bind("alSource3f", api.alSource3f) && lib.bind("alGenBuffers", api.alGenBuffers) &&
           lib.bind("alBufferData", api.alBufferData) && lib.bind("alcOpenDevice", api.alcOpenDevice) &&
           lib.bind("alcCreateContext", api.alcCreateContext);
}

// Set by the first back end opened; every back end of the run uses the same library.
const AlApi* al = nullptr;

// Maps voice ids to AL sources. Each generated source is either in free_ or in playing_, and
// sync() moves it between the two. The object owns the device and context given to it; al must be
// set and the context current before construction, because the constructor already makes AL calls.
class OpenAlBackend : public AudioBackend {
public:
    OpenAlBackend(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
        hasDisconnect_ = al->alcIsExtensionPresent(device_, "ALC_EXT_disconnect") == ALC_TRUE;
        al->alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        // Clears any older error, so the check after alGenSources speaks for that call alone.
        al->alGetError();
        al->alGenSources(kPoolSize, pool_);
        // Without sources maxVoices() is 0, and the audio system then lists no voices; the game
        // runs on without sound.
        if (al->alGetError() != AL_NO_ERROR) poolSize_ = 0;
        for (int i = 0; i < poolSize_; ++i) free_.push_back(pool_[i]);
    }
    ~OpenAlBackend() override {
        // Order matters: AL refuses to delete a buffer still attached to a source, so sources go
        // first. The context has to stay current for those calls, is released before it is
        // destroyed, and the device closes last.
        for (ALuint s : pool_) al->alSourceStop(s);
        if (poolSize_) al->alDeleteSources(poolSize_, pool_);
        for (auto& [serial, buffer] : buffers_) al->alDeleteBuffers(1, &buffer);
        al->alcMakeContextCurrent(nullptr);
        al->alcDestroyContext(context_);
        al->alcCloseDevice(device_);
    }

    const char* name() const override { return "openal"; }
    int maxVoices() const override { return poolSize_; }

    bool connected() const override {
        // Without the extension a loss can't be detected, so the device counts as connected.
        if (!hasDisconnect_) return true;
        // Starts as true so that a query that writes nothing does not read as a lost device.
        ALCint yes = ALC_TRUE;
        al->alcGetIntegerv(device_, ALC_CONNECTED, 1, &yes);
        return yes == ALC_TRUE;
    }

    // Brings the AL sources in line with the list in two passes. Voices that dropped out give
    // their sources back first, so that new voices can use them in the same call. A restarted clip
    // has a new id, so its old voice is stopped and the new one starts as a separate voice.
    void sync(const std::vector<VoiceState>& audible, bool paused) override {
        // Stop voices no longer listed.
        for (auto it = playing_.begin(); it != playing_.end();) {
            const bool listed = std::any_of(audible.begin(), audible.end(), [&](auto& v) { return v.id == it->first; });
            if (listed) {
                ++it;
                continue;
            }
            al->alSourceStop(it->second);
            // Detaches the clip's buffer so the source goes back to the pool empty.
            al->alSourcei(it->second, AL_BUFFER, 0);
            free_.push_back(it->second);
            it = playing_.erase(it);
        }
        for (const VoiceState& v : audible) {
            auto it = playing_.find(v.id);
            ALuint src = 0;
            if (it == playing_.end()) {
                // The voice is not recorded in playing_, so a later sync() tries it again.
                if (free_.empty()) continue;
                // Asked for before a source is taken, so a refused clip leaves free_ untouched.
                const ALuint buffer = bufferFor(*v.clip);
                if (!buffer) continue;
                src = free_.back();
                free_.pop_back();
                playing_[v.id] = src;
                al->alSourcei(src, AL_BUFFER, static_cast<ALint>(buffer));
                // Positions arrive already in the listener's frame, so the AL listener never moves.
                al->alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
                // Set once, when the voice gets its source; from there AL keeps its own time.
                // After a device comes back, a voice at 12.5 s therefore starts at 12.5 s and not
                // at the beginning.
                al->alSourcef(src, AL_SEC_OFFSET, static_cast<ALfloat>(v.position));
                place(src, v);
                if (!paused) al->alSourcePlay(src);
                continue;
            }
            src = it->second;
            place(src, v);
            ALint state = 0;
            // The state is read first because alSourcePlay on a playing source starts it over. A
            // source that AL has just played to its end is left alone, so its sound does not
            // repeat while the engine clock catches up.
            al->alGetSourcei(src, AL_SOURCE_STATE, &state);
            if (paused && state == AL_PLAYING) al->alSourcePause(src);
            if (!paused && state == AL_PAUSED) al->alSourcePlay(src);
            if (!paused && (state == AL_INITIAL)) al->alSourcePlay(src);
        }
    }

private:
    // Applied to new and running voices alike on every sync(), so changes to volume, pitch, loop
    // or position reach a sounding voice by the end of the frame.
    static void place(ALuint src, const VoiceState& v) {
        al->alSourcei(src, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
        al->alSourcef(src, AL_GAIN, v.gain);
        // AL rejects a negative pitch; a value of -1 goes in as 0.01.
        al->alSourcef(src, AL_PITCH, std::clamp(v.pitch, 0.01f, 4.0f));
        // OpenAL looks down -z; our z points ahead.
        const Vec3& p = v.relativePosition;
        // A sound 3 m ahead, (0, 0, 3), goes in as (0, 0, -3).
        al->alSource3f(src, AL_POSITION, p.x, p.y, -p.z);
        // Factor 0 switches distance off for flat voices. With 1, gain falls as minDistance /
        // distance: 2 m and 8 m give 0.25.
        al->alSourcef(src, AL_ROLLOFF_FACTOR, v.spatial ? 1.0f : 0.0f);
        al->alSourcef(src, AL_REFERENCE_DISTANCE, v.minDistance);
        al->alSourcef(src, AL_MAX_DISTANCE, v.maxDistance);
    }

    // Uploads a clip on its first use and finds it by serial afterwards.
    ALuint bufferFor(const AudioClip& clip) {
        auto it = buffers_.find(clip.serial());
        if (it != buffers_.end()) return it->second;
        ALuint b = 0;
        al->alGetError();
        al->alGenBuffers(1, &b);
        // The size is in bytes: one second of stereo at 44100 Hz is 88200 samples, so 176400
        // bytes. AL does not position stereo buffers, so a clip has to be mono for spatialBlend to
        // place it.
        al->alBufferData(b, clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip.samples().data(),
                         static_cast<ALsizei>(clip.samples().size() * sizeof(int16_t)), clip.frequency());
        if (al->alGetError() != AL_NO_ERROR) {
            log::warning("OpenAL could not take the clip {}", clip.name());
            al->alDeleteBuffers(1, &b);
            b = 0;
        }
        // A refused clip is stored as 0, so it is tried and warned about once and not in every
        // frame.
        buffers_[clip.serial()] = b;
        return b;
    }

    ALCdevice* device_;
    ALCcontext* context_;
    bool hasDisconnect_ = false;
    // Keeps the names of sources in use as well as free ones, so the destructor can delete them in
    // one call.
    ALuint pool_[kPoolSize] = {};
    int poolSize_ = kPoolSize;
    std::vector<ALuint> free_;
    std::map<uint64_t, ALuint> playing_;  // voice id -> source
    std::map<uint64_t, ALuint> buffers_;  // clip serial -> buffer
};

}  // namespace

// Returns null when the library, device or context fails, after closing what it had opened;
// AudioSystem then uses the silent back end.
std::unique_ptr<AudioBackend> openOpenAlBackend(const char* library) {
    LazyLibrary<AlApi>& loader = lazyLibrary<AlApi>(library, &bindAl);
    const AlApi* api = loader.get();
    if (!api) {
        log::warning("No sound: OpenAL is not installed ({})", loader.error());
        return nullptr;
    }
    // Has to be set before the first AL call below and before the constructor, which goes through
    // it too.
    al = api;
    ALCdevice* device = al->alcOpenDevice(nullptr);
    if (!device) return nullptr;
    ALCcontext* context = al->alcCreateContext(device, nullptr);
    // Source and buffer calls act on the current context, so this must succeed before the back end
    // is built.
    if (!context || !al->alcMakeContextCurrent(context)) {
        if (context) al->alcDestroyContext(context);
        al->alcCloseDevice(device);
        return nullptr;
    }
    return std::make_unique<OpenAlBackend>(device, context);
}

}  // namespace engine
