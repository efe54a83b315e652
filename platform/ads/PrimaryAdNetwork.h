#pragma once
// The primary ad network, simulated: banner, interstitial, rewarded and app-open ads whose loads
// fill or fail after a latency, as the behaviour file says. Each ad object is created for one
// unit id, its handlers are set by the caller, and every event runs on the main thread from a
// later frame's update (never inside the call that caused it).
#include <functional>
#include <memory>
#include <string>

#include "platform/ads/AdRuntime.h"

namespace platform {

struct AdRequest {
    bool personalised = false;  // the player consented to personalised ads
};

struct AdError {
    int code = 0;
    std::string message;
};

// The network's published test identifiers (used in test mode instead of the live ones).
struct PrimaryTestIds {
    std::string appId = "pub-0000000000000000~1000000000";
    std::string banner = "pub-0000000000000000/1000000001";
    std::string interstitial = "pub-0000000000000000/1000000002";
    std::string rewarded = "pub-0000000000000000/1000000003";
    std::string appOpen = "pub-0000000000000000/1000000004";
};

class PrimaryAdNetwork;

class BannerView {
public:
    std::function<void(const std::string& text)> onBannerAdLoaded;
    std::function<void(const AdError&)> onBannerAdLoadFailed;

    void loadAd(const AdRequest& request);  // a loaded banner shows at once
    void show();
    void hide();
    void destroy();
    bool loaded() const { return loaded_; }
    const std::string& unitId() const { return unit_; }

private:
    friend class PrimaryAdNetwork;
    PrimaryAdNetwork* network_ = nullptr;
    std::weak_ptr<BannerView> self_;
    std::string unit_;
    int position_ = 1;
    uint64_t id_ = 0;
    bool loaded_ = false, hidden_ = false, destroyed_ = false, personalised_ = false;
};

// An interstitial or a rewarded ad: one load, one show.
class FullScreenPrimaryAd {
public:
    std::function<void(const std::string& text)> onAdLoaded;
    std::function<void(const AdError&)> onAdFailedToLoad;
    std::function<void(const std::string& text)> onAdClosed;
    std::function<void(const std::string& rewardText)> onUserEarnedReward;  // rewarded only

    void loadAd(const AdRequest& request);
    bool isLoaded() const { return loaded_; }
    // Shows a loaded ad; false (nothing shown) when it is not loaded or another ad covers the screen.
    bool show();
    void destroy() {
        destroyed_ = true;
        loaded_ = false;
    }
    const std::string& unitId() const { return unit_; }

private:
    friend class PrimaryAdNetwork;
    PrimaryAdNetwork* network_ = nullptr;
    std::weak_ptr<FullScreenPrimaryAd> self_;
    AdFormat format_ = AdFormat::Interstitial;
    std::string unit_;
    bool loaded_ = false, loading_ = false, destroyed_ = false, personalised_ = false;
};
using InterstitialAd = FullScreenPrimaryAd;
using RewardedAd = FullScreenPrimaryAd;

class AppOpenAd {
public:
    std::function<void()> onAdFullScreenContentClosed;
    std::function<void(const AdError&)> onAdFullScreenContentFailed;
    std::function<void()> onAdFullScreenContentOpened;
    std::function<void()> onAdImpressionRecorded;
    std::function<void(const std::string& currency, long long valueMicros)> onAdPaid;
    void show();

private:
    friend class PrimaryAdNetwork;
    PrimaryAdNetwork* network_ = nullptr;
    std::weak_ptr<AppOpenAd> self_;
    std::string unit_;
    bool shown_ = false, personalised_ = false;
};

enum class ScreenOrientation { Portrait, LandscapeLeft, LandscapeRight };

class PrimaryAdNetwork {
public:
    explicit PrimaryAdNetwork(AdRuntime& runtime) : runtime_(runtime) {}

    void initialize(std::function<void()> onComplete);
    bool initialized() const { return initialized_; }
    const PrimaryTestIds& testIds() const { return testIds_; }

    std::shared_ptr<BannerView> createBanner(std::string unitId, int position);
    std::shared_ptr<InterstitialAd> createInterstitial(std::string unitId);
    std::shared_ptr<RewardedAd> createRewarded(std::string unitId);
    // The completion gets the ad, or null and the error.
    void loadAppOpen(std::string unitId, ScreenOrientation orientation, const AdRequest& request,
                     std::function<void(std::shared_ptr<AppOpenAd>, const AdError*)> done);

    AdRuntime& runtime() { return runtime_; }
    int loadsRequested() const { return loads_; }

private:
    friend class BannerView;
    friend class FullScreenPrimaryAd;
    friend class AppOpenAd;
    const AdUnitBehaviour& behaviourOf(AdFormat f) const;
    static std::shared_ptr<FullScreenPrimaryAd> makeFullScreen(PrimaryAdNetwork* n, AdFormat f, std::string unit);

    AdRuntime& runtime_;
    PrimaryTestIds testIds_;
    bool initialized_ = false;
    int loads_ = 0;
};

}  // namespace platform
