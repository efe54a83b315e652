#pragma once
// The main menu: play (on to the garage), rate, more games, privacy policy, reset progress, the
// help and sound panels, and the exit dialog that the back key opens. It sets the menu sounds to
// the saved volumes and shows the banner once the mediator has one.
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "game/frontend/FrontendScene.h"
#include "game/state/Scenes.h"

namespace game {

class ZLT_MainMenu : public engine::Behaviour {
public:
    ENGINE_TYPE(ZLT_MainMenu)

    static constexpr float kBannerPollSeconds = 0.3f;  // (s, scaled)

    // ---- authored ----
    Scenes NextScene = Scenes::PlayerSelection;
    engine::Ref<engine::SceneObject> HelpScreen;
    engine::Ref<engine::SceneObject> ExitDialogue;
    // Panels over the menu that the back key closes before it offers to quit (sound settings,
    // the reset confirmation).
    std::vector<engine::Ref<engine::SceneObject>> Panels;
    int SequenceID = 0;
    engine::Ref<engine::AudioSource> presSFX;
    std::string privacyPolicy;
    std::string moreFun;
    engine::Ref<engine::SceneObject> blackImage;

    // ---- run time ----
    engine::Ref<engine::SceneObject> soundFX;  // "Sound-SFX"

    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;

    void PlayBtn();
    void ShowRateUs();
    void MoreFunBtn();
    void PrivacyPOlicy();
    void ResetSaveData();
    void Exit();
    void HideBanner();
    void SetVolume();
    void SetButtonVolume();

    template <class V> void reflect(V& v) {
        v.field("NextScene", NextScene);
        v.field("HelpScreen", HelpScreen);
        v.field("ExitDialogue", ExitDialogue);
        v.field("Panels", Panels);
        v.field("SequenceID", SequenceID);
        v.field("presSFX", presSFX);
        v.field("privacyPolicy", privacyPolicy);
        v.field("moreFun", moreFun);
        v.field("blackImage", blackImage);
        v.field("soundFX", soundFX);
        v.method("PlayBtn", &ZLT_MainMenu::PlayBtn);
        v.method("ShowRateUs", &ZLT_MainMenu::ShowRateUs);
        v.method("MoreFunBtn", &ZLT_MainMenu::MoreFunBtn);
        v.method("PrivacyPOlicy", &ZLT_MainMenu::PrivacyPOlicy);
        v.method("ResetSaveData", &ZLT_MainMenu::ResetSaveData);
        v.method("Exit", &ZLT_MainMenu::Exit);
        v.method("HideBanner", &ZLT_MainMenu::HideBanner);
        v.method("SetVolume", &ZLT_MainMenu::SetVolume);
        v.method("SetButtonVolume", &ZLT_MainMenu::SetButtonVolume);
    }

private:
    void InitializeUI();
    void BackKey();
    engine::Sequence ShowBanner();

    frontend::SceneChange sceneChange;
};

}  // namespace game
