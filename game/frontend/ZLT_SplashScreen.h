#pragma once
// The splash: fixes the run-wide settings, loads the save once per run, and loads the next scene
// behind a progress bar and text.
#include <memory>
#include <string>

#include "engine/core/App.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/state/Scenes.h"

namespace game {

class ZLT_SplashScreen : public engine::Behaviour {
public:
    ENGINE_TYPE(ZLT_SplashScreen)

    static constexpr float kActivationProgress = 0.9f;  // the runtime's load holds here until allowed
    static constexpr int kTargetFrameRate = 60;         // (frames/s)

    // ---- authored ----
    Scenes NextScene = Scenes::MainMenu;
    engine::Ref<engine::Text> loadingText;
    engine::Ref<engine::Slider> loading_Bar;
    // (s, real time) the artwork stays at least this long, so a fast load does not just flash it.
    float MinimumShowSeconds = 0;

    void start() override;

    // "Loading progress: 45%" at progress 0.45.
    static std::string ProgressText(float progress);

    template <class V> void reflect(V& v) {
        v.field("NextScene", NextScene);
        v.field("loadingText", loadingText);
        v.field("loading_Bar", loading_Bar);
        v.field("MinimumShowSeconds", MinimumShowSeconds);
    }

private:
    engine::Sequence LoadingSequence();
    std::shared_ptr<engine::AsyncOperation> async;
};

}  // namespace game
