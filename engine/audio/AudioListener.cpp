/*
 * Keeps every living listener in order of construction and picks the first active and enabled one.
 */
#include "engine/audio/AudioListener.h"

#include <algorithm>

namespace engine {

// Built on first use, so even a listener constructed during static initialisation finds it ready.
std::vector<AudioListener*>& AudioListener::registry() {
    static std::vector<AudioListener*> listeners;
    return listeners;
}

AudioListener::AudioListener() { registry().push_back(this); }

AudioListener::~AudioListener() {
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

const AudioListener* AudioListener::active() {
    for (const AudioListener* l : registry())
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}

}  // namespace engine
