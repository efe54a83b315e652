/*
 * Keeps the playback clock of each source without touching a sound device. The constructor and
 * destructor maintain a shared list of sources, which the audio system walks to move voices on and
 * to collect the ones to sound. Starting a voice gives it a fresh id and position 0; advance()
 * adds scaled time to it and drops it at its end.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {
namespace {

// A local static is created on first use, so the list exists even for a source constructed during
// static initialisation.
std::vector<AudioSource*>& registry() {
    static std::vector<AudioSource*> sources;
    return sources;
}

uint64_t nextVoiceId() {
    static uint64_t next = 1;
    return next++;
}

// A voice within this much of its end counts as finished, so ten frames of 0.1 s finish a 1 s clip
// despite rounding in the sum.
constexpr double kEndTolerance = 1e-9;  // (s)

// False when the voice ran out.
bool step(AudioSource::Voice& v, double seconds) {
    const double length = v.clip ? v.clip->length() : 0.0;
    if (length <= 0) return false;
    v.position += seconds;
    if (v.position + kEndTolerance < length) return true;
    if (!v.loop) return false;
    // One step may span several passes: in a 1 s loop, 0.9 + 2.3 gives 3.2, which wraps to 0.2.
    v.position = std::fmod(v.position, length);
    // A position just short of the end passes through fmod unchanged; it counts as the start of
    // the next pass.
    if (length - v.position <= kEndTolerance) v.position = 0;
    return true;
}

}  // namespace

AudioSource::AudioSource() { registry().push_back(this); }

AudioSource::~AudioSource() {
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

const std::vector<AudioSource*>& AudioSource::all() { return registry(); }

bool AudioSource::canPlay(const char* what) const {
    if (isActiveAndEnabled()) return true;
    log::warning("Can not {} a disabled audio source ({})", what, object().path());
    return false;
}

void AudioSource::play() {
    if (!canPlay("play")) return;
    paused_ = false;
    // Comes before the clip check, so play() with an empty or missing clip still ends the old
    // voice.
    main_.reset();
    if (!clip || clip->length() <= 0) return;
    main_ = Voice{nextVoiceId(), clip, 0.0, 1.0f, loop};
}

void AudioSource::stop() {
    main_.reset();
    oneShots_.clear();
    paused_ = false;
}

void AudioSource::pause() { paused_ = isPlaying(); }

void AudioSource::unPause() { paused_ = false; }

void AudioSource::playOneShot(std::shared_ptr<AudioClip> c, float volumeScale) {
    if (!c || c->length() <= 0) return;
    if (!canPlay("play a one-shot on")) return;
    oneShots_.push_back(Voice{nextVoiceId(), std::move(c), 0.0, volumeScale, false});
}

bool AudioSource::isPlaying() const { return !paused_ && (main_ || !oneShots_.empty()); }

double AudioSource::time() const { return main_ ? main_->position : 0.0; }

void AudioSource::advance(double seconds) {
    if (paused_) return;
    const double t = seconds * std::max(0.0f, pitch);
    if (main_) {
        main_->loop = loop;  // the flag may change while it plays
        if (!step(*main_, t)) main_.reset();
    }
    // The predicate also moves the voice; erase_if calls it once per element, so no one-shot
    // advances twice.
    std::erase_if(oneShots_, [&](Voice& v) { return !step(v, t); });
}

void AudioSource::onEnable() {
    if (playOnAwake && clip) play();
}

void AudioSource::onDisable() { stop(); }

}  // namespace engine
