/*
 * Shows the consent dialog unless acceptance is already stored, then hands over to the next scene.
 * start() either leaves at once or opens the dialog and starts polling for a banner to hide. Both
 * answers end in Leave(), which sets up the ads and loads the scene.
 */
#include "game/frontend/ConsentScript.h"

#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "game/ads/MyAdsManager.h"
#include "game/ads/ZLT_AdsManager.h"

namespace game {

void ConsentScript::start() {
    engine::Transform& self = object().transform();
    dialog = self.childCount() > 0 ? &self.getChild(0)->object() : nullptr;
    if (engine::Preferences::getInt(kAcceptedKey, 0) != 0) {
        Leave();
        return;
    }
    frontend::SetActive(dialog, true);
    startCoroutine(HideBanner());
}

engine::Sequence ConsentScript::HideBanner() {
    // A banner that loads while the dialog is up would cover its buttons.
    while (true) {
        co_await engine::WaitForSeconds{kBannerPollSeconds};
        MyAdsManager* ads = MyAdsManager::Instance();
        if (ads && ads->bannerLoaded) {
            startCoroutine(ads->hideBanner());
            co_return;
        }
    }
}

void ConsentScript::Yes() {
    // Once a scene change is under way, a late Yes after a No must not store acceptance.
    if (sceneChange.started()) return;
    engine::Preferences::setInt(kAcceptedKey, 1);
    Leave();
}

// Nothing is stored, so the dialog comes up again on the next start.
void ConsentScript::No() { Leave(); }

void ConsentScript::Leave() {
    if (sceneChange.started()) return;
    ZLT_AdsManager::InitializeAds();
    sceneChange.Load(SplashScreen);
}

void ConsentScript::openPrivacyPolicy() {
    if (!engine::Device::openURL(PrivacyPolicyLink))
        engine::log::warning("ConsentScript: the privacy policy address \"{}\" could not be opened", PrivacyPolicyLink);
}

void ConsentScript::openTermPolicy() {
    if (!engine::Device::openURL(TermConditionsLink))
        engine::log::warning("ConsentScript: the terms address \"{}\" could not be opened", TermConditionsLink);
}

}  // namespace game
