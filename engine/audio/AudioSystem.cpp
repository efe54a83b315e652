/*
 * Connects the clocks of the sources to a replaceable back end. Early in the frame sampleInput()
 * advances the sources; at its end endOfFrame() checks the device, turns the playing voices into
 * listener-relative states, ranks them and hands over as many as the back end can play. Positions
 * live in the sources, so swapping the back end loses no playback state.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {

// Output::Silent leaves open_ empty, so watchDevice() has nothing to retry with.
AudioSystem::AudioSystem(Output output) {
    if (output == Output::Auto) open_ = [] { return openOpenAlBackend(); };
    if (open_) backend_ = open_();
    if (!backend_) backend_ = std::make_unique<SilentAudioBackend>();
    log::info("Audio output: {}", backend_->name());
}

AudioSystem::AudioSystem(AudioBackendOpener open) : open_(std::move(open)) {
    if (open_) backend_ = open_();
    if (!backend_) backend_ = std::make_unique<SilentAudioBackend>();
    log::info("Audio output: {}", backend_->name());
}

AudioSystem::~AudioSystem() = default;

const char* AudioSystem::backendName() const { return backend_->name(); }

void AudioSystem::sampleInput() {
    if (AudioListener::pause) return;
    // Unscaled time keeps sounds at normal speed when Time::timeScale slows or stops the game.
    const double dt = Time::unscaledDeltaTime;
    for (AudioSource* s : AudioSource::all()) s->advance(dt);
}

void AudioSystem::watchDevice() {
    if (!lost_ && !backend_->connected()) {
        log::warning("Audio device lost ({}): the game goes on silent", backend_->name());
        // The lost back end must go before a new one opens: the OpenAL destructor clears the
        // current context, which would otherwise be the new one's.
        backend_ = std::make_unique<SilentAudioBackend>();
        lost_ = true;
        // Makes the first try happen in this same call. With 0.5 s frames a failed try is followed
        // by another four frames later.
        retryIn_ = 0;
    }
    if (!lost_ || !open_) return;
    retryIn_ -= Time::unscaledDeltaTime;
    if (retryIn_ > 0) return;
    retryIn_ = kReopenInterval;
    if (auto fresh = open_(); fresh && fresh->connected()) {
        backend_ = std::move(fresh);
        lost_ = false;
        log::info("Audio output: {} (device back)", backend_->name());
    }
}

void AudioSystem::endOfFrame() {
    // Runs before the voices are gathered, so a reopened device gets the full list in this frame.
    watchDevice();
    const AudioListener* listener = AudioListener::active();
    const Vec3 ear = listener ? listener->transform().position() : Vec3(0.0f);
    const Quat toEar = listener ? glm::inverse(listener->transform().rotation()) : Quat(1, 0, 0, 0);
    candidates_.clear();
    // Out of focus the game goes quiet but keeps its time: sources run on, silent.
    const float master = Device::hasFocus() ? std::clamp(AudioListener::volume, 0.0f, 1.0f) : 0.0f;
    for (AudioSource* s : AudioSource::all()) {
        // Muted sources take no voice slot, but sampleInput() still moves them on, so they come
        // back at the right place.
        if (!s->isPlaying() || s->mute) continue;
        const float gain = std::clamp(s->volume, 0.0f, 1.0f) * master;
        const float blend = std::clamp(s->spatialBlend, 0.0f, 1.0f);
        Vec3 where(0.0f);
        // With blend 0.5, a source 10 m ahead is placed 5 m ahead.
        if (blend > 0) where = toEar * (s->transform().position() - ear) * blend;
        auto add = [&](const AudioSource::Voice& v) {
            // The state holds a plain clip pointer; the source's voice keeps the clip alive
            // through sync().
            VoiceState state{v.id,    v.clip.get(), v.position, v.loop, std::clamp(gain * v.volumeScale, 0.0f, 1.0f),
                             s->pitch};
            state.spatial = blend > 0;
            state.relativePosition = where;
            state.minDistance = std::max(0.01f, s->minDistance);
            state.maxDistance = std::max(state.minDistance, s->maxDistance);
            candidates_.push_back({state, s->priority});
        };
        if (s->mainVoice()) add(*s->mainVoice());
        for (const auto& v : s->oneShots()) add(v);
    }
    // Lower priority numbers win; among equals the voice started first keeps sounding.
    std::sort(candidates_.begin(), candidates_.end(), [](const Candidate& a, const Candidate& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.state.id < b.state.id;
    });
    // A negative count would turn into a huge size_t, hence the floor at 0.
    const size_t max = static_cast<size_t>(std::max(0, backend_->maxVoices()));
    audible_.clear();
    for (size_t i = 0; i < candidates_.size() && i < max; ++i) audible_.push_back(candidates_[i].state);
    backend_->sync(audible_, AudioListener::pause);
}

}  // namespace engine
