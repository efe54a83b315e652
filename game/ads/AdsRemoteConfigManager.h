#pragma once
// The per-placement ad switches. They come from the remote configuration service, are cached in
// the preference store (1 / 0 under each switch's own name) so the last known values apply from
// the first frame of the next run, and are read by the ad mediator before every banner request
// and every interstitial. One manager lives for the whole run; a later copy destroys itself.
#include <array>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "game/ads/PlaceholderName.h"

namespace game {

class AdsRemoteConfigManager : public engine::Behaviour {
public:
    ENGINE_TYPE(AdsRemoteConfigManager)

    // The one live manager.
    static inline engine::Ref<AdsRemoteConfigManager> Instance;

    // Sent with every fetch; the game has no attributes to send.
    struct userAttribute {};
    struct appAttribute {};

    void awake() override;
    void start() override;
    void onDestroy() override;

    // Subscribes ApplyConfig to the fetch-completed notification, then fetches.
    void InitilizeAndFetch();
    static void FetchConfiguration();

    // The placement's switch; true for a value without a switch (4, 6, below 0, above 12).
    bool CanShowInterstitialAd(PlaceholderName placementID) const;
    bool IsHideAd() const { return HideAllAds; }
    bool CanShowBannerAd() const { return BannerShow; }

    // Scenario and test access (read-only): the switch of a placement by value.
    bool CanShowPlacement(int placementID) const {
        return CanShowInterstitialAd(static_cast<PlaceholderName>(placementID));
    }
    bool subscribed() const { return subscription_ != 0; }

    template <class V> void reflect(V& v) {
        v.property("BannerShow", &AdsRemoteConfigManager::switchBannerShow);
        v.property("HideAllAds", &AdsRemoteConfigManager::switchHideAllAds);
        v.property("MainMenu", &AdsRemoteConfigManager::switchMainMenu);
        v.property("ModeSelection", &AdsRemoteConfigManager::switchModeSelection);
        v.property("LevelSelection", &AdsRemoteConfigManager::switchLevelSelection);
        v.property("PlayerSelection1", &AdsRemoteConfigManager::switchPlayerSelection1);
        v.property("LoadingScreen1", &AdsRemoteConfigManager::switchLoadingScreen1);
        v.property("Gameplay", &AdsRemoteConfigManager::switchGameplay);
        v.property("OnPause", &AdsRemoteConfigManager::switchOnPause);
        v.property("OnComplete", &AdsRemoteConfigManager::switchOnComplete);
        v.property("OnFailed", &AdsRemoteConfigManager::switchOnFailed);
        v.property("onReward", &AdsRemoteConfigManager::switchonReward);
        v.property("Native", &AdsRemoteConfigManager::switchNative);
        v.method("InitilizeAndFetch", &AdsRemoteConfigManager::InitilizeAndFetch);
        v.method("CanShowInterstitialAd", &AdsRemoteConfigManager::CanShowPlacement);
        v.method("IsHideAd", &AdsRemoteConfigManager::IsHideAd);
        v.method("CanShowBannerAd", &AdsRemoteConfigManager::CanShowBannerAd);
    }

private:
    // One row per switch, in declaration order: its preference key (the switch's own name), the
    // default when the key is absent, and the remote key that feeds it (null: not fetched).
    struct Switch {
        std::string_view name;
        bool AdsRemoteConfigManager::*value;
        int defaultValue;
        const char* remoteKey;
    };
    static const std::array<Switch, 13> kSwitches;

    void ApplyConfig();
    void UpdateAdsValuesToLastSaves();
    void UpdateAdsPrefValues();
    static bool ConvertIntToBool(int value) { return value != 0; }
    static int ConvertBoolToInt(bool value) { return value ? 1 : 0; }
    // The private accessor pair of a switch's preference key.
    static int readPref(const Switch& s);
    static void writePref(const Switch& s, int value);

    bool switchBannerShow() const { return BannerShow; }
    bool switchHideAllAds() const { return HideAllAds; }
    bool switchMainMenu() const { return MainMenu; }
    bool switchModeSelection() const { return ModeSelection; }
    bool switchLevelSelection() const { return LevelSelection; }
    bool switchPlayerSelection1() const { return PlayerSelection1; }
    bool switchLoadingScreen1() const { return LoadingScreen1; }
    bool switchGameplay() const { return Gameplay; }
    bool switchOnPause() const { return OnPause; }
    bool switchOnComplete() const { return OnComplete; }
    bool switchOnFailed() const { return OnFailed; }
    bool switchonReward() const { return onReward; }
    bool switchNative() const { return Native; }

    bool BannerShow = true, HideAllAds = false, MainMenu = true, ModeSelection = true, LevelSelection = true,
         PlayerSelection1 = true, LoadingScreen1 = true, Gameplay = true, OnPause = true, OnComplete = true,
         OnFailed = true, onReward = true, Native = true;
    int subscription_ = 0;
    bool duplicate_ = false;
};

}  // namespace game
