#include "engine/audio/AudioSystem.h"

#include <algorithm>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

AudioSystem::AudioSystem(Output output) {
    if (output == Output::Auto) backend_ = openOpenAlBackend();
    if (!backend_) backend_ = std::make_unique<SilentAudioBackend>();
    log::info("Audio output: {}", backend_->name());
}

AudioSystem::~AudioSystem() = default;

const char* AudioSystem::backendName() const { return backend_->name(); }

void AudioSystem::sampleInput() {
    if (AudioListener::pause) return;
    const double dt = Time::unscaledDeltaTime;
    // A source may be destroyed by nothing here, but copy anyway: advance() must not reorder.
    const std::vector<AudioSource*> sources = AudioSource::all();
    for (AudioSource* s : sources) s->advance(dt);
}

void AudioSystem::endOfFrame() {
    struct Candidate {
        VoiceState state;
        int priority;
    };
    std::vector<Candidate> voices;
    // Out of focus the game goes quiet but keeps its time: sources run on, silent.
    const float listener = Device::hasFocus() ? std::clamp(AudioListener::volume, 0.0f, 1.0f) : 0.0f;
    for (AudioSource* s : AudioSource::all()) {
        if (!s->isPlaying() || s->mute) continue;
        const float gain = std::clamp(s->volume, 0.0f, 1.0f) * listener;
        auto add = [&](const AudioSource::Voice& v) {
            voices.push_back({{v.id, v.clip.get(), v.position, v.loop, std::clamp(gain * v.volumeScale, 0.0f, 1.0f),
                               s->pitch},
                              s->priority});
        };
        if (s->mainVoice()) add(*s->mainVoice());
        for (const auto& v : s->oneShots()) add(v);
    }
    // Lower priority numbers win; among equals the voice started first keeps sounding.
    std::stable_sort(voices.begin(), voices.end(), [](const Candidate& a, const Candidate& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.state.id < b.state.id;
    });
    const size_t max = static_cast<size_t>(std::max(0, backend_->maxVoices()));
    std::vector<VoiceState> audible;
    for (size_t i = 0; i < voices.size() && i < max; ++i) audible.push_back(voices[i].state);
    backend_->sync(audible, AudioListener::pause);
}

}  // namespace engine
