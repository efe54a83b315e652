#pragma once
// The ad mediator: the one component through which the game shows ads. It lives for the whole run
// (created in the first scene, surviving scene loads) and drives the primary network (banner,
// interstitial, rewarded, app-open) and the secondary one (interstitial, rewarded). Scenes ask it
// for an interstitial at a placement, a rewarded video, or the banner; a rewarded video that
// earns its reward pays through the running gameplay controller.
//
// Sections of the implementation:
//   MyAdsManager.cpp           creation, start-up, ids, banner, interstitials, priority rule
//   MyAdsManagerRewarded.cpp   rewarded videos, the secondary network's listener, app-open ads
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "game/ads/AdsRemoteConfigManager.h"
#include "game/ads/PlaceholderName.h"
#include "platform/ads/PrimaryAdNetwork.h"
#include "platform/ads/SecondaryAdNetwork.h"

namespace game {

enum class AdType { TestAds = 0, LiveAds = 1 };
ENGINE_ENUM(AdType, TestAds, LiveAds)
enum class AdPriority { Primary = 0, Secondary = 1 };
ENGINE_ENUM(AdPriority, Primary, Secondary)
// The primary network's banner positions.
enum class AdPosition { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };
ENGINE_ENUM(AdPosition, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center)

using actionRewardedCompleted = std::function<void()>;

// An event of callbacks without arguments, with subscribe and unsubscribe.
class RewardedCompleteEvent {
public:
    int subscribe(actionRewardedCompleted fn);
    void unsubscribe(int id);
    bool hasSubscribers() const { return !subscribers_.empty(); }
    void raise();

private:
    std::vector<std::pair<int, actionRewardedCompleted>> subscribers_;
    int next_ = 1;
};

class MyAdsManager : public engine::Behaviour {
public:
    ENGINE_TYPE(MyAdsManager)

    RewardedCompleteEvent onRewardedVideoCompleteEvent;
    static inline engine::Ref<MyAdsManager> instance;

    // ---- authored ----
    AdType adType = AdType::TestAds;
    AdPriority adPriority = AdPriority::Primary;
    AdPosition bannerPosition = AdPosition::Bottom;
    std::string appID;
    std::string primaryBannerId1, primaryInterstitalId1, primaryRewardedId1, primaryOpenAppAdsId1;  // <= 2048 MB
    std::string primaryBannerId2, primaryInterstitalId2, primaryRewardedId2, primaryOpenAppAdsId2;  // > 2048 MB
    std::string secondaryId;
    std::string secondaryInterstitalId;
    std::string secondaryRewardedId;
    engine::Ref<AdsRemoteConfigManager> adsRemoteConfig;

    // ---- run time ----
    bool interstitalAdLoaded = false;  // a secondary interstitial is ready
    bool rewardedAdLoaded = false;     // a secondary rewarded ad is ready
    std::shared_ptr<platform::InterstitialAd> primaryInterstitial;
    std::shared_ptr<platform::BannerView> primaryBannerView;
    std::shared_ptr<platform::RewardedAd> primaryRewardBasedVideo;
    std::shared_ptr<platform::AppOpenAd> primaryOpenAppAd;
    std::string primaryBannerId, primaryInterstitalId, primaryRewardedId, primaryOpenAppAdsId;  // in use
    bool isShowingAd = false;
    bool bannerLoaded = false;
    int bannerRecheckCounter = 0;
    int interRecheckCounter = 0;
    int rewardRecheckCounter = 0;  // rewarded reloads after a failed load (at most 3 per run)

    // The live mediator; when none is registered, the first one found is registered.
    static MyAdsManager* Instance();

    void awake() override;
    void start() override;
    void onDestroy() override;

    // ---- operations of other scenes ----
    void ShowInterstitialAds(AdPriority _adPriority, PlaceholderName placeholderId);
    void ShowRewardedVideo();
    void showBanenr();
    // A timed sequence, started by the caller: next frame, the banner is hidden.
    engine::Sequence hideBanner();
    bool IsInterstitialLoaded() const;
    bool IsRewardedVideoLoaded() const;

    // ---- internal ----
    void SetAdIds();
    void InitializeAds();
    engine::Sequence RequestAds();
    engine::Sequence request_SecondaryAds();
    void RequestPrimaryInterstitial();
    void ShowPrimaryInterstitial();
    void RequestAndShowPrimaryBanner();
    void HidePrimaryBanner();
    void RequestPrimaryRewardedVideo();
    void ShowSecondaryRewardedVideo();
    void ShowSecondaryInterstitial();
    void ShowRewardedVideo(AdPriority priority);
    void LoadOpenAppAd();
    void ShowOpenAppAdIfAvailable();
    bool IsOpenAppAdAvailable() const { return primaryOpenAppAd != nullptr; }

    // Read-outs for scenarios.
    bool hasBannerView() const { return primaryBannerView != nullptr; }
    bool primaryRewardedLoaded() const { return IsRewardedVideoLoaded(); }

    template <class V> void reflect(V& v) {
        v.field("adType", adType);
        v.field("adPriority", adPriority);
        v.field("bannerPosition", bannerPosition);
        v.field("appID", appID);
        v.field("primaryBannerId1", primaryBannerId1);
        v.field("primaryInterstitalId1", primaryInterstitalId1);
        v.field("primaryRewardedId1", primaryRewardedId1);
        v.field("primaryOpenAppAdsId1", primaryOpenAppAdsId1);
        v.field("primaryBannerId2", primaryBannerId2);
        v.field("primaryInterstitalId2", primaryInterstitalId2);
        v.field("primaryRewardedId2", primaryRewardedId2);
        v.field("primaryOpenAppAdsId2", primaryOpenAppAdsId2);
        v.field("secondaryId", secondaryId);
        v.field("secondaryInterstitalId", secondaryInterstitalId);
        v.field("secondaryRewardedId", secondaryRewardedId);
        v.field("adsRemoteConfig", adsRemoteConfig);
        v.field("interstitalAdLoaded", interstitalAdLoaded);
        v.field("rewardedAdLoaded", rewardedAdLoaded);
        v.field("primaryBannerId", primaryBannerId);
        v.field("primaryInterstitalId", primaryInterstitalId);
        v.field("primaryRewardedId", primaryRewardedId);
        v.field("primaryOpenAppAdsId", primaryOpenAppAdsId);
        v.field("isShowingAd", isShowingAd);
        v.field("bannerLoaded", bannerLoaded);
        v.field("bannerRecheckCounter", bannerRecheckCounter);
        v.field("interRecheckCounter", interRecheckCounter);
        v.property("hasBannerView", &MyAdsManager::hasBannerView);
        v.property("primaryRewardedLoaded", &MyAdsManager::primaryRewardedLoaded);
        v.method("ShowInterstitialAds", &MyAdsManager::ShowInterstitialAds);
        v.method("ShowRewardedVideo", static_cast<void (MyAdsManager::*)()>(&MyAdsManager::ShowRewardedVideo));
        v.method("showBanenr", &MyAdsManager::showBanenr);
        v.method("HidePrimaryBanner", &MyAdsManager::HidePrimaryBanner);
        v.method("IsInterstitialLoaded", &MyAdsManager::IsInterstitialLoaded);
        v.method("IsRewardedVideoLoaded", &MyAdsManager::IsRewardedVideoLoaded);
        v.method("RequestPrimaryInterstitial", &MyAdsManager::RequestPrimaryInterstitial);
        v.method("RequestAndShowPrimaryBanner", &MyAdsManager::RequestAndShowPrimaryBanner);
        v.method("LoadOpenAppAd", &MyAdsManager::LoadOpenAppAd);
        v.method("ShowOpenAppAdIfAvailable", &MyAdsManager::ShowOpenAppAdIfAvailable);
        v.method("IsOpenAppAdAvailable", &MyAdsManager::IsOpenAppAdAvailable);
    }

private:
    class SecondaryListener;
    std::shared_ptr<platform::SecondaryListener> makeSecondaryListener();
    void payReward(const char* network);
    platform::AdRequest request() const;
    bool switchesAllow(bool banner) const;

    std::shared_ptr<platform::SecondaryListener> listener_;
    bool duplicate_ = false;
};

}  // namespace game
