/*
 * Simulates ad loads and hands the results to the shared screen. A load rolls its fill at once,
 * then a runtime timer reports success or failure after the unit's latency. A loaded banner goes
 * on screen by itself unless hidden, while the full-screen kinds wait for show(). Callers own the
 * ad objects: load timers hold them weakly, and the screen holds a full-screen ad strongly while
 * it shows. Ads keep a plain pointer to the network, which must outlive their use.
 */
#include "platform/ads/PrimaryAdNetwork.h"

#include <fmt/format.h>

namespace platform {

// The reference points into the runtime's behaviour; the load timers copy the entry for later use.
const AdUnitBehaviour& PrimaryAdNetwork::behaviourOf(AdFormat f) const {
    const AdBehaviour& b = runtime_.behaviour();
    switch (f) {
        case AdFormat::Banner: return b.primaryBanner;
        case AdFormat::Interstitial: return b.primaryInterstitial;
        case AdFormat::Rewarded: return b.primaryRewarded;
        case AdFormat::AppOpen: return b.primaryAppOpen;
    }
    return b.primaryBanner;
}

void PrimaryAdNetwork::initialize(std::function<void()> onComplete) {
    // The timer captures `this`, so the network must still exist when it fires. The flag is set
    // before the callback, which therefore sees initialized() as true.
    runtime_.after(runtime_.behaviour().primaryInitLatency, [this, onComplete = std::move(onComplete)] {
        initialized_ = true;
        if (onComplete) onComplete();
    });
}

// ---- banner ----------------------------------------------------------------------------------

std::shared_ptr<BannerView> PrimaryAdNetwork::createBanner(std::string unitId, int position) {
    auto b = std::make_shared<BannerView>();
    b->network_ = this;
    // A weak self-reference lets timers find the banner again without keeping it alive; a shared
    // one would be a cycle that never frees it.
    b->self_ = b;
    b->unit_ = std::move(unitId);
    b->position_ = position;
    // Ids come from a counter whose first value is 1, so they never match the owner 0 of an unused
    // banner slot.
    b->id_ = runtime_.nextId();
    return b;
}

void BannerView::loadAd(const AdRequest& request) {
    if (destroyed_) return;
    personalised_ = request.personalised;
    ++network_->loads_;
    const AdUnitBehaviour& u = network_->behaviourOf(AdFormat::Banner);
    // Rolled now rather than when the timer fires, so with a given seed the outcomes follow the
    // order of the load calls, whatever the latencies are.
    const bool fill = network_->runtime_.roll(u.fill);
    network_->runtime_.after(u.latency, [weak = self_, fill, u] {
        auto self = weak.lock();
        // A banner dropped or destroyed while loading gets no event and never reaches the screen.
        if (!self || self->destroyed_) return;
        AdRuntime& rt = self->network_->runtime_;
        if (!fill) {
            if (self->onBannerAdLoadFailed) self->onBannerAdLoadFailed({u.errorCode, u.error});
            return;
        }
        self->loaded_ = true;
        // A banner hidden during its load stays off screen until show(). Otherwise it is put up
        // before onBannerAdLoaded runs, so that handler can still hide it.
        if (!self->hidden_)
            rt.screen().showBanner(self->id_, self->position_, self->unit_, self->personalised_, rt.now());
        if (self->onBannerAdLoaded) self->onBannerAdLoaded(fmt::format("banner {}", self->unit_));
    });
}

void BannerView::show() {
    if (destroyed_) return;
    // Before the load completes this only clears the flag, and the load's timer then shows the
    // banner.
    hidden_ = false;
    AdRuntime& rt = network_->runtime_;
    if (loaded_) rt.screen().showBanner(id_, position_, unit_, personalised_, rt.now());
}

void BannerView::hide() {
    // Set even when nothing is on screen yet, so that a load still under way does not put the
    // banner up.
    hidden_ = true;
    network_->runtime_.screen().hideBanner(id_);
}

// Takes the banner down first; from then on loadAd() and show() do nothing and a pending load ends
// silently.
void BannerView::destroy() {
    hide();
    destroyed_ = true;
}

// ---- interstitial and rewarded -----------------------------------------------------------------

std::shared_ptr<FullScreenPrimaryAd> PrimaryAdNetwork::makeFullScreen(PrimaryAdNetwork* n, AdFormat f,
                                                                      std::string unit) {
    // Interstitial and rewarded ads are one class; format_ alone picks the load behaviour, close
    // delay, countdown and the name in the loaded text.
    auto ad = std::make_shared<FullScreenPrimaryAd>();
    ad->network_ = n;
    ad->self_ = ad;
    ad->format_ = f;
    ad->unit_ = std::move(unit);
    return ad;
}

std::shared_ptr<InterstitialAd> PrimaryAdNetwork::createInterstitial(std::string unitId) {
    return makeFullScreen(this, AdFormat::Interstitial, std::move(unitId));
}

std::shared_ptr<RewardedAd> PrimaryAdNetwork::createRewarded(std::string unitId) {
    return makeFullScreen(this, AdFormat::Rewarded, std::move(unitId));
}

void FullScreenPrimaryAd::loadAd(const AdRequest& request) {
    // A second call during a load is dropped whole: no roll, no count and no event of its own.
    if (destroyed_ || loading_) return;
    personalised_ = request.personalised;
    loading_ = true;
    ++network_->loads_;
    const AdUnitBehaviour& u = network_->behaviourOf(format_);
    const bool fill = network_->runtime_.roll(u.fill);
    network_->runtime_.after(u.latency, [weak = self_, fill, u] {
        auto self = weak.lock();
        if (!self || self->destroyed_) return;
        // Cleared before the handlers run, so a failure handler can call loadAd() again straight
        // away.
        self->loading_ = false;
        if (!fill) {
            if (self->onAdFailedToLoad) self->onAdFailedToLoad({u.errorCode, u.error});
            return;
        }
        self->loaded_ = true;
        if (self->onAdLoaded) self->onAdLoaded(fmt::format("{} {}", adFormatName(self->format_), self->unit_));
    });
}

bool FullScreenPrimaryAd::show() {
    if (!loaded_ || destroyed_) return false;
    AdRuntime& rt = network_->runtime_;
    const AdBehaviour& b = rt.behaviour();
    FullScreenAd ad;
    ad.format = format_;
    ad.network = "primary";
    ad.unit = unit_;
    ad.personalised = personalised_;
    // Only an interstitial has to wait for its close button, 2 s by default. A rewarded ad can be
    // left at any time and has a countdown instead, 5 s by default.
    ad.closeDelay = format_ == AdFormat::Interstitial ? b.interstitialCloseDelay : 0;
    ad.length = format_ == AdFormat::Rewarded ? b.rewardedLength : 0;
    // The screen keeps a shown ad alive until it closes, even when its owner already replaced it.
    std::shared_ptr<FullScreenPrimaryAd> self = self_.lock();
    // These handlers live in the screen, not in the ad, so the strong reference ends when the
    // screen drops them on closing.
    ad.onEarned = [self] {
        if (self->onUserEarnedReward) self->onUserEarnedReward("1 coins");
    };
    ad.onClosed = [self](bool) {
        if (self->onAdClosed) self->onAdClosed(fmt::format("{} closed", self->unit_));
    };
    // When another ad covers the screen, loaded_ stays true and the same ad can be shown later
    // without a new load.
    if (!rt.screen().present(std::move(ad), rt.now())) return false;
    loaded_ = false;  // an ad is shown once
    return true;
}

// ---- app-open --------------------------------------------------------------------------------

void PrimaryAdNetwork::loadAppOpen(std::string unitId, ScreenOrientation, const AdRequest& request,
                                   std::function<void(std::shared_ptr<AppOpenAd>, const AdError*)> done) {
    // Unlike the other kinds, the ad object is made only once the load succeeds, so there is
    // nothing to cancel meanwhile: `done` must be callable and runs once, with either the ad or
    // the error.
    ++loads_;
    const AdUnitBehaviour& u = behaviourOf(AdFormat::AppOpen);
    const bool fill = runtime_.roll(u.fill);
    runtime_.after(u.latency, [this, fill, u, unitId = std::move(unitId), personalised = request.personalised,
                               done = std::move(done)] {
        if (!fill) {
            // The error lives on this stack frame, so `done` must copy what it wants to keep.
            const AdError e{u.errorCode, u.error};
            done(nullptr, &e);
            return;
        }
        auto ad = std::make_shared<AppOpenAd>();
        ad->network_ = this;
        ad->self_ = ad;
        ad->unit_ = unitId;
        ad->personalised_ = personalised;
        done(ad, nullptr);
    });
}

// There is no return value: refusals arrive through onAdFullScreenContentFailed, with code 1 for
// an ad already shown and 2 for a covered screen. These handlers, and the opened, impression and
// paid ones, run inside this call; only the closed one comes later.
void AppOpenAd::show() {
    AdRuntime& rt = network_->runtime_;
    if (shown_) {
        if (onAdFullScreenContentFailed) onAdFullScreenContentFailed({1, "The ad has already been shown"});
        return;
    }
    FullScreenAd ad;
    ad.format = AdFormat::AppOpen;
    ad.network = "primary";
    ad.unit = unit_;
    ad.personalised = personalised_;
    ad.closeDelay = rt.behaviour().interstitialCloseDelay;
    std::shared_ptr<AppOpenAd> self = self_.lock();
    ad.onClosed = [self](bool) {
        if (self->onAdFullScreenContentClosed) self->onAdFullScreenContentClosed();
    };
    if (!rt.screen().present(std::move(ad), rt.now())) {
        if (onAdFullScreenContentFailed) onAdFullScreenContentFailed({2, "Another ad is on screen"});
        return;
    }
    // Set only after the screen accepted the ad, so one refused with code 2 can be tried again.
    shown_ = true;
    if (onAdFullScreenContentOpened) onAdFullScreenContentOpened();
    if (onAdImpressionRecorded) onAdImpressionRecorded();
    // The value is in millionths of the currency: 1500 is 0.0015 USD.
    if (onAdPaid) onAdPaid("USD", 1500);
}

}  // namespace platform
