/*
 * Runs the main menu: it applies the saved volumes, closes the overlay panels, waits for a banner
 * and answers the buttons. onEnable makes sure a save record exists before the volume methods read
 * it, and start then sets up the panels and the banner coroutine. update turns the Android back
 * key into BackKey, which closes one layer per press. Leaving for the next scene goes through
 * sceneChange, whose state also silences the back key.
 */
#include "game/frontend/ZLT_MainMenu.h"

#include "engine/core/App.h"
#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "game/SceneNames.h"
#include "game/ads/MyAdsManager.h"
#include "game/ads/ZLT_AdsManager.h"
#include "game/gameplay/StorePage.h"
#include "game/services/AnalyticsEvents.h"
#include "game/state/SaveData.h"
#include "game/state/ZLT_SaveLoad.h"

namespace game {

namespace {
// A failed open is only logged; the menu carries on.
void openAddress(std::string_view what, const std::string& address) {
    if (!engine::Device::openURL(address))
        engine::log::warning("ZLT_MainMenu: the {} address \"{}\" could not be opened", what, address);
}
}  // namespace

void ZLT_MainMenu::awake() {
    ZLT_AdsManager::ShowInterstitial(SequenceID, "Main Menu");
    ZLT_AdsManager::ShowBanner(SequenceID, "Main Menu");
}

void ZLT_MainMenu::onEnable() {
    engine::App* app = engine::App::currentOrNull();
    soundFX = app ? app->find(names::kSoundSfx) : nullptr;
    if (!SaveData::Instance) frontend::BeginScene();
    SetVolume();
    SetButtonVolume();
}

// A missing sound object ends up as a null source, but the save record must exist, since it is
// read without a check.
void ZLT_MainMenu::SetVolume() {
    engine::SceneObject* o = soundFX.get();
    frontend::SetVolume(o ? o->getComponent<engine::AudioSource>() : nullptr, SaveData::Instance->volume);
}

void ZLT_MainMenu::SetButtonVolume() { frontend::SetVolume(presSFX.get(), SaveData::Instance->buttonPress); }

void ZLT_MainMenu::start() {
    frontend::BeginScene();
    InitializeUI();
    startCoroutine(ShowBanner());
    AnalyticsEvents::Event("mainmenu_started", "mainmenu_started", "started");
}

void ZLT_MainMenu::InitializeUI() {
    frontend::SetActive(HelpScreen, false);
    frontend::SetActive(ExitDialogue, false);
    for (auto& panel : Panels) frontend::SetActive(panel, false);
}

engine::Sequence ZLT_MainMenu::ShowBanner() {
    while (true) {
        // The wait comes before the test, so the first check falls 0.3 scaled seconds after start,
        // and a mediator that appears later is still picked up.
        co_await engine::WaitForSeconds{kBannerPollSeconds};
        MyAdsManager* ads = MyAdsManager::Instance();
        if (ads && ads->bannerLoaded) {
            ads->showBanenr();
            // Ends the polling after the first show, so a banner hidden later is not brought back
            // by this loop.
            co_return;
        }
    }
}

void ZLT_MainMenu::HideBanner() {
    if (MyAdsManager* ads = MyAdsManager::Instance()) startCoroutine(ads->hideBanner());
}

void ZLT_MainMenu::update() {
    if (engine::Device::platform() == engine::RuntimePlatform::Android && engine::Input::backKeyDown()) BackKey();
    frontend::SetActive(blackImage, engine::Device::online());
}

void ZLT_MainMenu::BackKey() {
    // Once a scene change is under way, no dialog should open over it.
    if (sceneChange.started()) return;
    // Back closes what is open over the menu first; on the bare menu it asks whether to quit,
    // and a second back while that question is up takes it away again.
    auto close = [](const engine::Ref<engine::SceneObject>& panel) {
        // Reports true only for a panel that was open, which lets the caller stop after closing
        // one. With a panel and HelpScreen both open, the first press closes the panel and the
        // second closes HelpScreen.
        engine::SceneObject* o = panel.get();
        if (!o || !o->activeSelf()) return false;
        o->setActive(false);
        return true;
    };
    for (auto& panel : Panels)
        if (close(panel)) return;
    if (close(HelpScreen) || close(ExitDialogue)) return;
    frontend::SetActive(ExitDialogue, true);
}

void ZLT_MainMenu::PlayBtn() {
    // The event is sent only for a press that started the change, so repeated taps are not
    // counted.
    if (!sceneChange.Load(NextScene)) return;
    AnalyticsEvents::Event("mainmenu_ended", "mainmenu_ended", "started");
}

void ZLT_MainMenu::ShowRateUs() { openAddress("store", StorePageUrl()); }
void ZLT_MainMenu::MoreFunBtn() { openAddress("more games", moreFun); }
void ZLT_MainMenu::PrivacyPOlicy() { openAddress("privacy policy", privacyPolicy); }

void ZLT_MainMenu::ResetSaveData() {
    // The stored progress is deleted before LoadProgress runs, so the load cannot bring the old
    // record back. The SaveData object is replaced, so no reference to the old one may be kept
    // across this call.
    SaveData::Instance.reset();
    ZLT_SaveLoad::DeleteProgress();
    SaveData::Instance = std::make_unique<SaveData>();
    ZLT_SaveLoad::LoadProgress();
    // The menu keeps its sounds at the volumes of the fresh record.
    SetVolume();
    SetButtonVolume();
}

void ZLT_MainMenu::Exit() { engine::Device::quit(); }

}  // namespace game
