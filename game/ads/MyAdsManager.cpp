/*
 * Brings both ad networks up and decides which one fills an interstitial request. Awake registers
 * one mediator, start picks the ids, initialises the networks and launches two timed sequences;
 * the primary ads are requested after a short wait, while the secondary loads begin in the
 * listener once its network reports ready. Every banner or interstitial request destroys the held
 * ad object and builds a new one, whose callbacks reach the mediator through a checked reference.
 * An interstitial request passes the remote switches first, then goes to the preferred network and
 * falls back to the other.
 */
#include "game/ads/MyAdsManager.h"

#include "engine/core/App.h"
#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "game/DeviceClass.h"
#include "platform/Services.h"

namespace game {

namespace {

platform::PrimaryAdNetwork& primary() { return platform::services().primaryAds(); }

// The consent screen stores "IsFirsttime" = 1 once the player said yes; until then ads are
// requested non-personalised (a "no" stores nothing and keeps them so).
bool personalisedConsent() { return engine::Preferences::getInt("IsFirsttime", 0) != 0; }

}  // namespace

// ---- the event ------------------------------------------------------------------------------

int RewardedCompleteEvent::subscribe(actionRewardedCompleted fn) {
    // Ids start at 1 and only grow, so the id of a removed subscriber is not handed out again: the
    // first call returns 1, the second 2.
    subscribers_.emplace_back(next_, std::move(fn));
    return next_++;
}

void RewardedCompleteEvent::unsubscribe(int id) {
    std::erase_if(subscribers_, [id](auto& s) { return s.first == id; });
}

void RewardedCompleteEvent::raise() {
    // Iterates over a copy, because a callback may subscribe or unsubscribe and so change the
    // vector mid-loop. A callback removed during the raise is still called this once, and one
    // added waits for the next raise.
    auto copy = subscribers_;
    for (auto& [id, fn] : copy) fn();
}

// ---- creation and start-up ------------------------------------------------------------------

MyAdsManager* MyAdsManager::Instance() {
    if (MyAdsManager* m = instance.get()) return m;
    engine::App* app = engine::App::currentOrNull();
    MyAdsManager* found = app ? app->findObjectOfType<MyAdsManager>() : nullptr;
    if (found) {
        instance = found;
        // Only a root object is marked persistent; awake applies the same test.
        if (!found->object().transform().parent()) app->markPersistent(found->object());
    }
    return found;
}

void MyAdsManager::awake() {
    if (instance && instance.get() != this) {
        // Set before the destroy call, so that start skips the ad set-up and onDestroy leaves the
        // registered mediator alone. If Instance() has already registered this very object, the
        // test above lets it through.
        duplicate_ = true;
        object().scene()->destroy(object());
        return;
    }
    instance = this;
    engine::App* app = engine::App::currentOrNull();
    if (app && object().scene() != &app->persistentScene() && object().scene()->isLive() &&
        !object().transform().parent())
        app->markPersistent(object());
}

void MyAdsManager::onDestroy() {
    // A duplicate must not clear the registration, which belongs to the first mediator.
    if (!duplicate_ && instance.get() == this) instance.reset();
    if (primaryBannerView) primaryBannerView->destroy();
}

// The order matters: the ids must be chosen before any request reads them, and InitializeAds
// creates the listener that secondary loads and shows pass along.
void MyAdsManager::start() {
    if (duplicate_) return;
    SetAdIds();
    InitializeAds();
    startCoroutine(RequestAds());
    startCoroutine(request_SecondaryAds());
}

// Live mode picks between the two authored sets, so a device that is not low-end gets
// primaryBannerId2 as primaryBannerId. Test mode takes the network's own test ids and overwrites
// appID as well. The secondary ids are the same in both modes; that network is told of test mode
// by a flag in InitializeAds.
void MyAdsManager::SetAdIds() {
    if (adType == AdType::LiveAds) {
        const bool large = !isLowEndDevice();
        primaryBannerId = large ? primaryBannerId2 : primaryBannerId1;
        primaryInterstitalId = large ? primaryInterstitalId2 : primaryInterstitalId1;
        primaryRewardedId = large ? primaryRewardedId2 : primaryRewardedId1;
        primaryOpenAppAdsId = large ? primaryOpenAppAdsId2 : primaryOpenAppAdsId1;
        return;
    }
    const platform::PrimaryTestIds& test = primary().testIds();
    appID = test.appId;
    primaryBannerId = test.banner;
    primaryInterstitalId = test.interstitial;
    primaryRewardedId = test.rewarded;
    primaryOpenAppAdsId = test.appOpen;
}

void MyAdsManager::InitializeAds() {
    primary().initialize([] { engine::log::info("Initialized"); });
    // Stored before initialize, because the completion callback reads listener_ for its first
    // loads and would otherwise find it empty if it came during the call.
    listener_ = makeSecondaryListener();
    platform::services().secondaryAds().initialize(secondaryId, adType == AdType::TestAds, listener_);
}

// The switches are fetched at 0.1 s and the ads requested at 0.5 s. The banner request reads the
// switches as they stand at that moment; the interstitial and rewarded requests do not consult
// them.
engine::Sequence MyAdsManager::RequestAds() {
    co_await engine::WaitForSeconds{0.1f};
    if (AdsRemoteConfigManager* rc = adsRemoteConfig.get()) rc->InitilizeAndFetch();
    else engine::log::warning("MyAdsManager: no adsRemoteConfig; the ad switches are not fetched");
    co_await engine::WaitForSeconds{0.4f};
    RequestPrimaryInterstitial();
    RequestPrimaryRewardedVideo();
    RequestAndShowPrimaryBanner();
}

engine::Sequence MyAdsManager::request_SecondaryAds() {
    if (!platform::services().secondaryAds().isInitialized()) {
        co_await engine::WaitForSeconds{1.0f};
        // Polls once a second: an unfinished initialisation starts a fresh sequence and ends this
        // one. When the network is ready this only logs, since the loads are started by the
        // listener's onInitializationComplete.
        startCoroutine(request_SecondaryAds());
        co_return;
    }
    engine::log::info("Loading Secondary ads");
}

platform::AdRequest MyAdsManager::request() const { return platform::AdRequest{personalisedConsent()}; }

bool MyAdsManager::switchesAllow(bool banner) const {
    const AdsRemoteConfigManager* rc = adsRemoteConfig.get();
    if (!rc) return true;  // no switches authored: nothing forbids
    // Hiding ads overrides everything; the banner switch counts only when asked for. With ads not
    // hidden and banners off, switchesAllow(true) is false and switchesAllow(false) is true.
    return !rc->IsHideAd() && (!banner || rc->CanShowBannerAd());
}

// ---- banner ---------------------------------------------------------------------------------

void MyAdsManager::RequestAndShowPrimaryBanner() {
    if (!switchesAllow(true)) return;
    if (primaryBannerView) primaryBannerView->destroy();
    primaryBannerView = primary().createBanner(primaryBannerId, static_cast<int>(bannerPosition));
    engine::Ref<MyAdsManager> self(this);
    primaryBannerView->onBannerAdLoaded = [self](const std::string& text) {
        MyAdsManager* m = self.get();
        if (!m) return;
        m->bannerLoaded = true;
        engine::log::info("Banner Loaded: " + text);
    };
    primaryBannerView->onBannerAdLoadFailed = [self](const platform::AdError& e) {
        MyAdsManager* m = self.get();
        if (!m) return;
        engine::log::warning("Banner Failed to load: " + e.message);
        // Values 0, 1 and 2 pass, so failures stop causing reloads once the counter reads 3. A
        // successful load does not set it back.
        if (m->bannerRecheckCounter <= 2) {
            m->RequestAndShowPrimaryBanner();
            m->bannerRecheckCounter += 1;
        }
    };
    // Loading comes after the handlers are attached, so no result can arrive unheard. The consent
    // is read anew for each request.
    primaryBannerView->loadAd(request());
}

void MyAdsManager::showBanenr() {
    if (primaryBannerView) primaryBannerView->show();
}

void MyAdsManager::HidePrimaryBanner() {
    if (primaryBannerView) primaryBannerView->hide();
}

engine::Sequence MyAdsManager::hideBanner() {
    // Started by other behaviours: the mediator is held by a checked reference across the wait.
    engine::Ref<MyAdsManager> self(this);
    co_await engine::NextFrame{};
    if (MyAdsManager* m = self.get()) m->HidePrimaryBanner();
}

// ---- interstitials --------------------------------------------------------------------------

void MyAdsManager::RequestPrimaryInterstitial() {
    if (primaryInterstitial) primaryInterstitial->destroy();
    primaryInterstitial = primary().createInterstitial(primaryInterstitalId);
    engine::Ref<MyAdsManager> self(this);
    primaryInterstitial->onAdLoaded = [](const std::string& text) { engine::log::info("Interstitial Loaded " + text); };
    primaryInterstitial->onAdFailedToLoad = [self](const platform::AdError& e) {
        MyAdsManager* m = self.get();
        if (!m) return;
        engine::log::warning("Interstitial Failed to load: " + e.message);
        if (m->interRecheckCounter <= 2) {
            m->RequestPrimaryInterstitial();
            m->interRecheckCounter += 1;
        }
    };
    // A shown interstitial is used up, so closing it fetches the next one. It also brings back the
    // banner that ShowInterstitialAds hid.
    primaryInterstitial->onAdClosed = [self](const std::string&) {
        MyAdsManager* m = self.get();
        if (!m) return;
        engine::log::info("Interstitial Closed event received.");
        m->showBanenr();
        m->RequestPrimaryInterstitial();
    };
    primaryInterstitial->loadAd(request());
}

bool MyAdsManager::IsInterstitialLoaded() const { return primaryInterstitial && primaryInterstitial->isLoaded(); }

void MyAdsManager::ShowPrimaryInterstitial() {
    if (IsInterstitialLoaded()) {
        engine::log::info("Showing primary interstitial");
        primaryInterstitial->show();
    } else {
        RequestPrimaryInterstitial();
    }
}

void MyAdsManager::ShowSecondaryInterstitial() {
    if (!interstitalAdLoaded) return;
    engine::log::info("Showing secondary interstitial");
    auto& secondary = platform::services().secondaryAds();
    secondary.show(secondaryInterstitalId, listener_);
    // Cleared before the new load, so that a load finishing inside the call keeps the true that
    // onAdLoaded sets.
    interstitalAdLoaded = false;
    secondary.setPersonalised(personalisedConsent());
    secondary.load(secondaryInterstitalId, listener_);
}

// The argument sets the preference here, not the authored adPriority, which ShowRewardedVideo()
// uses. For Secondary with only a primary ad loaded, the primary one is shown; with neither,
// nothing is shown and a primary ad is requested for a later call.
void MyAdsManager::ShowInterstitialAds(AdPriority _adPriority, PlaceholderName placeholderId) {
    const AdsRemoteConfigManager* rc = adsRemoteConfig.get();
    if (rc && (!rc->CanShowInterstitialAd(placeholderId) || rc->IsHideAd())) return;
    if (_adPriority == AdPriority::Secondary) {
        if (interstitalAdLoaded) {
            HidePrimaryBanner();
            ShowSecondaryInterstitial();
        } else if (IsInterstitialLoaded()) {
            HidePrimaryBanner();
            ShowPrimaryInterstitial();
        } else {
            RequestPrimaryInterstitial();
        }
    } else if (_adPriority == AdPriority::Primary) {
        if (IsInterstitialLoaded()) {
            startCoroutine(hideBanner());
            ShowPrimaryInterstitial();
        } else {
            startCoroutine(hideBanner());
            // Returns by itself when no secondary ad is ready, so this branch needs no check of
            // its own.
            ShowSecondaryInterstitial();
            RequestPrimaryInterstitial();
        }
    }
}

}  // namespace game
