#pragma once
// Where voices become sound. The audio system owns all timing; a back end only mirrors the set
// of audible voices it is handed each frame. Kept inside engine/audio.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class AudioClip;

struct VoiceState {
    uint64_t id;  // new id = new start
    const AudioClip* clip;
    double position;  // (s) where the engine clock says the voice is
    bool loop;
    float gain;  // [0, 1] source volume x one-shot scale x listener volume
    float pitch;
    // Where it is heard from, in the listener's frame (x right, y up, z ahead), already scaled
    // by the source's spatial blend; flat voices sit at the listener.
    bool spatial = false;
    Vec3 relativePosition{0.0f};  // (m)
    float minDistance = 1.0f;     // (m) attenuation starts here
    float maxDistance = 500.0f;   // (m) and stops here
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    // Starts voices it has not seen, updates the others, stops those no longer listed.
    virtual void sync(const std::vector<VoiceState>& audible, bool paused) = 0;
    // Most voices it can sound at once.
    virtual int maxVoices() const = 0;
    // False once the device went away (a headset pulled out); the system then drops it.
    virtual bool connected() const { return true; }
};

// Keeps no state: the engine clock already decides what plays.
class SilentAudioBackend : public AudioBackend {
public:
    const char* name() const override { return "silent"; }
    void sync(const std::vector<VoiceState>&, bool) override {}
    int maxVoices() const override { return 32; }
};

// OpenAL Soft's run-time name. It is opened with the first device, not linked: a silent run
// (tests, scenarios) never loads it and the sound-server libraries it depends on.
inline constexpr const char* kOpenAlLibrary = "libopenal.so.1";
// Null when no device opens, or the library is not there (one warning).
std::unique_ptr<AudioBackend> openOpenAlBackend(const char* library = kOpenAlLibrary);

using AudioBackendOpener = std::function<std::unique_ptr<AudioBackend>()>;

}  // namespace engine
