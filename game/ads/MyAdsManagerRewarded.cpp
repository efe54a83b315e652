// Rewarded videos end to end, the secondary network's listener and the app-open ad.
#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "game/ads/MyAdsManager.h"
#include "game/gameplay/ZLT_GameController.h"
#include "platform/Services.h"

namespace game {

namespace {

platform::PrimaryAdNetwork& primary() { return platform::services().primaryAds(); }

}  // namespace

// The secondary network calls back through this; it holds the mediator by a checked reference,
// so a callback that arrives after the mediator went does nothing.
class MyAdsManager::SecondaryListener final : public platform::SecondaryListener {
public:
    explicit SecondaryListener(MyAdsManager* m) : m_(m) {}

    // Consent is set before the two loads so that it is in place when they are requested. These
    // are the first loads of the secondary network; later ones follow each show.
    void onInitializationComplete() override {
        MyAdsManager* m = m_.get();
        if (!m) return;
        auto& secondary = platform::services().secondaryAds();
        secondary.setPersonalised(m->request().personalised);
        secondary.load(m->secondaryInterstitalId, m->listener_);
        secondary.load(m->secondaryRewardedId, m->listener_);
        engine::log::info("Secondary Initialize Succesfully");
    }
    // No load is started here, so both ready flags stay false and the show methods keep to the
    // primary network.
    void onInitializationFailed(platform::SecondaryInitializationError error, const std::string&) override {
        engine::log::warning(std::string(platform::secondaryErrorName(error)) + "Secondary Init Failed");
    }
    void onAdLoaded(const std::string& placementId) override {
        MyAdsManager* m = m_.get();
        if (!m) return;
        engine::log::info("Secondary ad loaded: " + placementId);
        // The ready flags are raised only by this callback and lowered when the ad is shown. The
        // network reports both placements through the one listener, so the id tells them apart.
        if (placementId == m->secondaryInterstitalId) m->interstitalAdLoaded = true;
        if (placementId == m->secondaryRewardedId) m->rewardedAdLoaded = true;
    }
    void onAdFailedToLoad(const std::string&, platform::SecondaryLoadError error, const std::string&) override {
        engine::log::warning(std::string("Secondary Ad Failed To Load") + platform::secondaryErrorName(error));
    }
    void onShowFailure(const std::string& placementId, platform::SecondaryShowError,
                       const std::string& message) override {
        engine::log::info(fmt::format("Secondary show failed: {} ({})", placementId, message));
    }
    void onShowStart(const std::string&) override {}
    void onShowClick(const std::string&) override {}
    void onShowComplete(const std::string& placementId, platform::SecondaryShowCompletionState state) override {
        MyAdsManager* m = m_.get();
        if (!m) return;
        engine::log::info(fmt::format("Secondary show complete: {} ({})", placementId, static_cast<int>(state)));
        // The banner returns after an interstitial whatever the completion state, but a reward
        // needs both the Completed state and the rewarded placement. A rewarded video that ends in
        // another state therefore does neither.
        if (placementId == m->secondaryInterstitalId) m->showBanenr();
        if (state == platform::SecondaryShowCompletionState::Completed && placementId == m->secondaryRewardedId)
            m->payReward("secondary");
    }

private:
    engine::Ref<MyAdsManager> m_;
};

std::shared_ptr<platform::SecondaryListener> MyAdsManager::makeSecondaryListener() {
    // The header only declares SecondaryListener, and make_shared needs the full class, so this
    // factory has to stand below its definition. The mediator owns the listener, while the
    // listener keeps only a checked reference back, so they do not keep each other alive.
    return std::make_shared<SecondaryListener>(this);
}

// Both networks pay through here, in the same way; the network name serves only the warning. The
// controller is looked up at payment time, not when the video starts, so the level running now is
// the one paid.
void MyAdsManager::payReward(const char* network) {
    // The player may have left the level while the video ran: nobody to pay, nothing to break.
    ZLT_GameController* controller = ZLT_GameController::_gameController.get();
    if (!controller) {
        engine::log::warning(
            fmt::format("Rewarded video ({}) completed with no level running; no reward paid", network));
        return;
    }
    controller->RewardGiven();
}

// ---- primary rewarded -------------------------------------------------------------------------

void MyAdsManager::RequestPrimaryRewardedVideo() {
    // The held ad is given up first, whether it was shown, failed or still waiting, so one
    // rewarded ad at a time belongs to the mediator.
    if (primaryRewardBasedVideo) primaryRewardBasedVideo->destroy();
    primaryRewardBasedVideo = primary().createRewarded(primaryRewardedId);
    engine::Ref<MyAdsManager> self(this);
    primaryRewardBasedVideo->onAdLoaded = [](const std::string& text) {
        engine::log::info("HandleRewardedAdLoaded event received " + text);
    };
    primaryRewardBasedVideo->onAdFailedToLoad = [self](const platform::AdError& e) {
        engine::log::warning("Rewarded Failed To Load " + e.message);
        // A bonus button that stays dead for the rest of the run after one failed load is a fault:
        // a few more tries, like the other primary ads.
        MyAdsManager* m = self.get();
        // Counts 0, 1 and 2 allow a reload, so the fourth failed load of a run is only logged.
        // Successful loads in between do not reset the count.
        if (m && m->rewardRecheckCounter <= 2) {
            // Counted before the request, so a failure reported from inside loadAd already sees
            // the higher number and the chain ends.
            m->rewardRecheckCounter += 1;
            m->RequestPrimaryRewardedVideo();
        }
    };
    // One flag per requested ad, shared by the reward and close handlers. It lives on the heap
    // because both run after this method has returned, and a later request gets its own flag, so
    // an old ad cannot mark a new one as earned.
    auto earned = std::make_shared<bool>(false);
    primaryRewardBasedVideo->onUserEarnedReward = [self, earned](const std::string& reward) {
        MyAdsManager* m = self.get();
        if (!m) return;
        *earned = true;
        // Subscribers are told before the controller pays, so they see the state from before the
        // reward.
        if (m->onRewardedVideoCompleteEvent.hasSubscribers()) m->onRewardedVideoCompleteEvent.raise();
        m->payReward("primary");
        // The replacement is fetched here after a reward, and by the close handler otherwise.
        // Watched to the end, the reward sets the flag and requests, and the close that follows
        // does nothing more; closed early, the flag is still false and the close requests.
        m->RequestPrimaryRewardedVideo();
        engine::log::info("HandlePrimaryEarnedReward event rewarded " + reward);
    };
    primaryRewardBasedVideo->onAdClosed = [self, earned](const std::string& text) {
        engine::log::info("HandleRewardedAdClosed event closed " + text);
        // Closed early: the used ad is gone, so fetch another for the next try of the bonus.
        MyAdsManager* m = self.get();
        if (m && !*earned) m->RequestPrimaryRewardedVideo();
    };
    primaryRewardBasedVideo->loadAd(request());
}

bool MyAdsManager::IsRewardedVideoLoaded() const {
    return primaryRewardBasedVideo && primaryRewardBasedVideo->isLoaded();
}

// The authored adPriority only sets which network is tried first. With Secondary set,
// rewardedAdLoaded false and a primary video loaded, the primary one plays. When neither is ready
// the call just logs and requests nothing.
void MyAdsManager::ShowRewardedVideo() {
    if (adPriority == AdPriority::Secondary) {
        if (rewardedAdLoaded) {
            engine::log::info("ShowRewardedVideo: secondary");
            ShowSecondaryRewardedVideo();
        } else if (IsRewardedVideoLoaded()) {
            engine::log::info("ShowRewardedVideo: primary");
            primaryRewardBasedVideo->show();
        } else {
            engine::log::info("ShowRewardedVideo: no rewarded video ready");
        }
        return;
    }
    if (IsRewardedVideoLoaded()) {
        engine::log::info("ShowRewardedVideo: primary");
        primaryRewardBasedVideo->show();
    } else if (rewardedAdLoaded) {
        engine::log::info("ShowRewardedVideo: secondary");
        ShowSecondaryRewardedVideo();
    } else {
        engine::log::info("ShowRewardedVideo: no rewarded video ready");
    }
}

void MyAdsManager::ShowRewardedVideo(AdPriority priority) {
    if (priority == AdPriority::Secondary) ShowSecondaryRewardedVideo();
}

void MyAdsManager::ShowSecondaryRewardedVideo() {
    if (!rewardedAdLoaded) return;
    auto& secondary = platform::services().secondaryAds();
    secondary.show(secondaryRewardedId, listener_);
    // Lowered before the next load, as with the secondary interstitial, so a load that finishes at
    // once is not lost.
    rewardedAdLoaded = false;
    // Read again for every load, because the player may have answered the consent screen since the
    // last one.
    secondary.setPersonalised(request().personalised);
    secondary.load(secondaryRewardedId, listener_);
}

// ---- app-open ---------------------------------------------------------------------------------

void MyAdsManager::LoadOpenAppAd() {
    engine::Ref<MyAdsManager> self(this);
    primary().loadAppOpen(
        primaryOpenAppAdsId, platform::ScreenOrientation::LandscapeLeft, request(),
        [self](std::shared_ptr<platform::AppOpenAd> ad, const platform::AdError* error) {
            MyAdsManager* m = self.get();
            if (!m) return;
            // On an error the mediator keeps whatever app-open ad it already held; only a
            // successful load replaces it.
            if (error) {
                engine::log::warning(fmt::format("Failed to load the ad. (reason: {})", error->message));
                return;
            }
            m->primaryOpenAppAd = std::move(ad);
        });
}

void MyAdsManager::ShowOpenAppAdIfAvailable() {
    // Refuses a second show while one is on screen. The flag is raised by the opened handler, not
    // by the call to show, so an ad that fails to present does not set it.
    if (!primaryOpenAppAd || isShowingAd) return;
    engine::Ref<MyAdsManager> self(this);
    platform::AppOpenAd& ad = *primaryOpenAppAd;
    ad.onAdFullScreenContentClosed = [self] {
        engine::log::info("Closed app open ad");
        if (MyAdsManager* m = self.get()) {
            // An app-open ad is shown once: after closing, IsOpenAppAdAvailable is false until
            // LoadOpenAppAd brings another.
            m->primaryOpenAppAd.reset();
            m->isShowingAd = false;
        }
    };
    ad.onAdFullScreenContentFailed = [self](const platform::AdError& e) {
        engine::log::warning(fmt::format("Failed to present the ad (reason: {})", e.message));
        if (MyAdsManager* m = self.get()) m->primaryOpenAppAd.reset();
    };
    ad.onAdFullScreenContentOpened = [self] {
        engine::log::info("Displayed app open ad");
        if (MyAdsManager* m = self.get()) m->isShowingAd = true;
    };
    ad.onAdImpressionRecorded = [] { engine::log::info("Recorded ad impression"); };
    ad.onAdPaid = [](const std::string& currency, long long value) {
        engine::log::info(fmt::format("Received paid event. (currency: {}, value: {}", currency, value));
    };
    // Held by the show: the handlers above may drop the mediator's reference while it runs.
    auto keep = primaryOpenAppAd;
    keep->show();
}

}  // namespace game
