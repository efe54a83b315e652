/*
 * Keeps thirteen ad switches as bools and moves them between three places through one table: the
 * preference store, the remote configuration and the fields themselves. Start loads the saved
 * values; a completed fetch overwrites those that have a remote key and saves the whole set again.
 * Placement queries read only the fields, so they never wait for a fetch.
 */
#include "game/ads/AdsRemoteConfigManager.h"

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "platform/Services.h"

namespace game {

using M = AdsRemoteConfigManager;

// Loading, saving, fetching and placement lookup all walk these rows. The remote key can differ
// from the preference key, as for LevelSelection, so renaming one must not touch the other.
const std::array<M::Switch, 13> M::kSwitches{{
    {"BannerShow", &M::BannerShow, 1, "BannerShow"},
    {"HideAllAds", &M::HideAllAds, 0, "HideAllAds"},
    {"MainMenu", &M::MainMenu, 1, "MainMenu"},
    {"ModeSelection", &M::ModeSelection, 1, "ModeSelection"},
    {"LevelSelection", &M::LevelSelection, 1, "LevelSelectionToCutSceneLoading"},
    {"PlayerSelection1", &M::PlayerSelection1, 1, "PlayerSelectionToLevelSelectionLoading"},
    {"LoadingScreen1", &M::LoadingScreen1, 1, "LoadingScreen1"},
    {"Gameplay", &M::Gameplay, 1, "CutSceneToGamePlay"},
    {"OnPause", &M::OnPause, 1, nullptr},
    {"OnComplete", &M::OnComplete, 1, nullptr},
    {"OnFailed", &M::OnFailed, 1, nullptr},
    {"onReward", &M::onReward, 1, nullptr},
    {"Native", &M::Native, 1, "Native"},
}};

void AdsRemoteConfigManager::awake() {
    if (Instance && Instance.get() != this) {
        // Tells onDestroy that this copy never owned Instance.
        duplicate_ = true;
        object().scene()->destroy(object());
        return;
    }
    Instance = this;
    // Content marks the manager's root persistent; one created at run time moves there itself.
    engine::App* app = engine::App::currentOrNull();
    // Only a root object in a live scene other than the persistent one is moved.
    if (app && object().scene() != &app->persistentScene() && object().scene()->isLive() &&
        !object().transform().parent())
        app->markPersistent(object());
}

// If a fetch was applied before this runs, its values were saved too, so loading them here does
// not undo it.
void AdsRemoteConfigManager::start() { UpdateAdsValuesToLastSaves(); }

void AdsRemoteConfigManager::onDestroy() {
    if (subscription_) platform::services().remoteConfig().unsubscribe(subscription_);
    subscription_ = 0;
    if (!duplicate_ && Instance.get() == this) Instance.reset();
}

void AdsRemoteConfigManager::InitilizeAndFetch() {
    // Repeated calls fetch again but subscribe once, so one completed fetch applies the values
    // once.
    if (!subscription_) {
        // The callback holds a Ref, not a bare this, and does nothing once the manager is gone.
        engine::Ref<AdsRemoteConfigManager> self(this);
        subscription_ =
            platform::services().remoteConfig().subscribeFetchCompleted([self](const platform::ConfigResponse&) {
                if (AdsRemoteConfigManager* m = self.get()) m->ApplyConfig();
            });
    }
    FetchConfiguration();
}

void AdsRemoteConfigManager::FetchConfiguration() {
    platform::services().remoteConfig().fetchConfigs(platform::ConfigAttributes{}, platform::ConfigAttributes{});
}

bool AdsRemoteConfigManager::CanShowInterstitialAd(PlaceholderName placementID) const {
    for (const Switch& s : kSwitches) {
        // Placement switches share their enumeration member's name.
        int64_t value = 0;
        // The null pointer only selects the enumeration by its type. Rows whose name is not a
        // member are passed over.
        if (engineEnumInfo(static_cast<PlaceholderName*>(nullptr)).valueOf(s.name, value) &&
            value == static_cast<int64_t>(placementID))
            return this->*s.value;
    }
    return true;
}

void AdsRemoteConfigManager::ApplyConfig() {
    const platform::RemoteConfigService& rc = platform::services().remoteConfig();
    // Rows without a remote key keep their current value; for the others, false is the fallback,
    // whatever the row's default.
    for (const Switch& s : kSwitches)
        if (s.remoteKey) this->*s.value = rc.getBool(s.remoteKey, false);
    UpdateAdsPrefValues();
}

int AdsRemoteConfigManager::readPref(const Switch& s) { return engine::Preferences::getInt(s.name, s.defaultValue); }

void AdsRemoteConfigManager::writePref(const Switch& s, int value) { engine::Preferences::setInt(s.name, value); }

void AdsRemoteConfigManager::UpdateAdsValuesToLastSaves() {
    // Any non-zero saved number counts as on.
    for (const Switch& s : kSwitches) this->*s.value = ConvertIntToBool(readPref(s));
}

void AdsRemoteConfigManager::UpdateAdsPrefValues() {
    for (const Switch& s : kSwitches) writePref(s, ConvertBoolToInt(this->*s.value));
}

}  // namespace game
