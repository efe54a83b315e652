#pragma once
// The gameplay controller's sounds.
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace game {

struct SFX_Objects {
    std::vector<engine::Ref<engine::SceneObject>> BGMusicLoops;  // all switched off when the run ends
    std::shared_ptr<engine::AudioClip> LevelCompleteSFX;         // once, on the effect source
    std::shared_ptr<engine::AudioClip> LevelFailedSFX;           // once, on the effect source
    engine::Ref<engine::SceneObject> CountDown;                  // warning sound of the last 15 seconds
    engine::Ref<engine::AudioSource> Pressing;                   // button press; follows the saved button volume

    template <class V> void reflect(V& v) {
        v.field("BGMusicLoops", BGMusicLoops);
        v.field("LevelCompleteSFX", LevelCompleteSFX);
        v.field("LevelFailedSFX", LevelFailedSFX);
        v.field("CountDown", CountDown);
        v.field("Pressing", Pressing);
    }
};

}  // namespace game
