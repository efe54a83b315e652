#pragma once
// Level selection: one button per level under LevelsPanel, numbered by sorting their object names;
// opens the levels the save allows, marks the newest one, and loads the chosen level behind the
// loading screen.
//
// A level button's first three children: 0 and 1 are the two markers of the newest level, 2 is
// the lock overlay; its first Text shows the number.
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/App.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "game/frontend/FrontendScene.h"
#include "game/state/Scenes.h"

namespace game {

class ZLT_LevelSelection : public engine::Behaviour {
public:
    ENGINE_TYPE(ZLT_LevelSelection)

    static constexpr float kLoadingHoldSeconds = 2.0f;  // (s, scaled)
    static constexpr float kActivationProgress = 0.9f;

    // ---- authored ----
    Scenes PreviousScene = Scenes::PlayerSelection;
    Scenes NextScene = Scenes::GamePlay;
    bool Locked = false;     // true: levels open one by one with progress; false: every playable level is open
    int PlayableLevels = 6;  // buttons beyond this are never playable
    engine::Ref<engine::SceneObject> LoadingScreen;
    engine::Ref<engine::SceneObject> LevelsPanel;
    engine::Ref<engine::Slider> FillBar;
    engine::Ref<engine::AudioSource> ButtonClick;
    int SequenceID = 0;
    bool LoadingSequence = false;
    int LoadingSequenceID = 0;
    engine::Ref<engine::SceneObject> blackIMage;

    // ---- run time ----
    std::vector<engine::Ref<engine::Button>> LevelButtons;  // in level order
    engine::Ref<engine::SceneObject> soundFX;

    void onEnable() override;
    void start() override;
    void update() override;

    void BackBtn();
    void hideBanner();
    void SetVolume();
    void LevelsInit();
    void PlayLevel(int level);

    // The level a tap may start: 1 .. PlayableLevels, and in progress mode up to the save's Level.
    bool Playable(int level) const;

    template <class V> void reflect(V& v) {
        v.field("PreviousScene", PreviousScene);
        v.field("NextScene", NextScene);
        v.field("Locked", Locked);
        v.field("PlayableLevels", PlayableLevels);
        v.field("LoadingScreen", LoadingScreen);
        v.field("LevelsPanel", LevelsPanel);
        v.field("FillBar", FillBar);
        v.field("ButtonClick", ButtonClick);
        v.field("SequenceID", SequenceID);
        v.field("LoadingSequence", LoadingSequence);
        v.field("LoadingSequenceID", LoadingSequenceID);
        v.field("blackIMage", blackIMage);
        v.field("LevelButtons", LevelButtons);
        v.field("soundFX", soundFX);
        v.method("BackBtn", &ZLT_LevelSelection::BackBtn);
        v.method("hideBanner", &ZLT_LevelSelection::hideBanner);
        v.method("SetVolume", &ZLT_LevelSelection::SetVolume);
        v.method("LevelsInit", &ZLT_LevelSelection::LevelsInit);
        v.method("PlayLevel", &ZLT_LevelSelection::PlayLevel);
    }

private:
    void CacheButtons();
    engine::Sequence LevelStart();
    engine::Sequence GoBack();
    engine::Sequence LoadAsync(Scenes scene);

    std::shared_ptr<engine::AsyncOperation> async;
    frontend::SceneChange sceneChange;
};

}  // namespace game
