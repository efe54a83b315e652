#pragma once
// The ears of the scene. Its two global settings apply to every source: `pause` stops every
// source from advancing (one-shots included) until it is cleared; `volume` scales everything.
// Spatial sources are heard from the first active listener (its position and facing).
#include <vector>

#include "engine/core/Behaviour.h"

namespace engine {

class AudioListener : public Behaviour {
public:
    ENGINE_TYPE(AudioListener)
    static inline bool pause = false;
    static inline float volume = 1.0f;  // [0, 1]

    template <class V> void reflect(V&) {}

    AudioListener();
    ~AudioListener() override;
    // The listener spatial sounds are heard from; null when none is active.
    static const AudioListener* active();

private:
    static std::vector<AudioListener*>& registry();
};

}  // namespace engine
