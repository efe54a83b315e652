#include "engine/audio/AudioComponents.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Assets.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"

namespace engine {
namespace {

struct ListenerRecord {
    template <class V> void reflect(V& v) {
        v.field("pause", AudioListener::pause);
        v.field("volume", AudioListener::volume);
    }
};
ListenerRecord listenerRecord;

}  // namespace

void registerAudioComponents() {
    registerComponent<AudioSource>();
    registerComponent<AudioListener>();
    registerGlobal("AudioListener", listenerRecord);
    // A sound that cannot be read leaves its field empty (the game plays on without it) instead of
    // stopping the scene from loading.
    Assets::registerLoader<AudioClip>(
        [](const std::filesystem::path& file, std::string& error) { return AudioClip::loadWav(file, error); },
        Assets::IfMissing::Warn);
}

}  // namespace engine
