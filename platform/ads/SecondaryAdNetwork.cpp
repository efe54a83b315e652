/*
 * Simulates an ad network by scheduling delayed callbacks on the shared runtime, whose behaviour
 * settings decide latency, failure and fill. Control runs initialize, then load, then show: load
 * and show are refused until the initialisation callback has set initialized_, and show needs the
 * placement id that a filled load put in ready_. Outcomes, refusals included, are scheduled
 * through the runtime or arrive when the presented ad closes, and a weak listener is locked only
 * at that moment.
 */
#include "platform/ads/SecondaryAdNetwork.h"

namespace platform {

const char* secondaryErrorName(SecondaryInitializationError e) {
    switch (e) {
        case SecondaryInitializationError::Unknown: return "UNKNOWN";
        case SecondaryInitializationError::InternalError: return "INTERNAL_ERROR";
        case SecondaryInitializationError::InvalidArgument: return "INVALID_ARGUMENT";
        case SecondaryInitializationError::AdBlockerDetected: return "AD_BLOCKER_DETECTED";
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new one is left out.
    return "UNKNOWN";
}

const char* secondaryErrorName(SecondaryLoadError e) {
    switch (e) {
        case SecondaryLoadError::Unknown: return "UNKNOWN";
        case SecondaryLoadError::InitializeFailed: return "INITIALIZE_FAILED";
        case SecondaryLoadError::InternalError: return "INTERNAL_ERROR";
        case SecondaryLoadError::InvalidArgument: return "INVALID_ARGUMENT";
        case SecondaryLoadError::NoFill: return "NO_FILL";
        case SecondaryLoadError::Timeout: return "TIMEOUT";
    }
    return "UNKNOWN";
}

namespace {

// Dropping the first letter matches both "Rewarded" and "rewarded", but "REWARDED" counts as an
// interstitial.
bool isRewardedPlacement(const std::string& id) { return id.find("ewarded") != std::string::npos; }

}  // namespace

void SecondaryAdNetwork::initialize(std::string gameId, bool testMode, std::weak_ptr<SecondaryListener> listener) {
    gameId_ = std::move(gameId);
    testMode_ = testMode;
    const AdBehaviour& b = runtime_.behaviour();
    // An empty game id fails whatever the settings say, and is then reported as InvalidArgument
    // even if a failure was also configured.
    const bool fails = b.secondaryInitFails || gameId_.empty();
    runtime_.after(b.secondaryInitLatency, [this, fails, listener] {
        auto l = listener.lock();
        if (fails) {
            if (l)
                l->onInitializationFailed(gameId_.empty() ? SecondaryInitializationError::InvalidArgument
                                                          : SecondaryInitializationError::InternalError,
                                          gameId_.empty() ? "no game id" : "initialisation refused");
            return;
        }
        initialized_ = true;
        if (l) l->onInitializationComplete();
    });
}

void SecondaryAdNetwork::load(const std::string& placementId, std::weak_ptr<SecondaryListener> listener) {
    ++loads_;
    const AdBehaviour& b = runtime_.behaviour();
    const AdUnitBehaviour& u = isRewardedPlacement(placementId) ? b.secondaryRewarded : b.secondaryInterstitial;
    if (!initialized_) {
        runtime_.after(0, [placementId, listener] {
            if (auto l = listener.lock())
                l->onAdFailedToLoad(placementId, SecondaryLoadError::InitializeFailed, "not initialised");
        });
        return;
    }
    // The fill is rolled at the request, and u is copied into the callback, so later changes to
    // the settings don't alter a load under way.
    const bool fill = runtime_.roll(u.fill);
    runtime_.after(u.latency, [this, placementId, listener, fill, u] {
        // Done before the listener check, so the placement becomes ready even if nobody is left to
        // hear it. Two filled loads of one id leave a single entry, good for one show.
        if (fill) ready_.insert(placementId);
        auto l = listener.lock();
        if (!l) return;
        if (fill) l->onAdLoaded(placementId);
        else l->onAdFailedToLoad(placementId, SecondaryLoadError::NoFill, u.error);
    });
}

void SecondaryAdNetwork::show(const std::string& placementId, std::weak_ptr<SecondaryListener> listener) {
    auto fail = [&](SecondaryShowError e, const char* why) {
        runtime_.after(0, [placementId, listener, e, why] {
            if (auto l = listener.lock()) l->onShowFailure(placementId, e, why);
        });
    };
    if (!initialized_) return fail(SecondaryShowError::NotInitialized, "not initialised");
    if (!ready_.count(placementId)) return fail(SecondaryShowError::NotReady, "placement not ready");
    const bool rewarded = isRewardedPlacement(placementId);
    const AdBehaviour& b = runtime_.behaviour();
    FullScreenAd ad;
    ad.format = rewarded ? AdFormat::Rewarded : AdFormat::Interstitial;
    ad.network = "secondary";
    ad.unit = placementId;
    ad.personalised = personalised_;
    ad.closeDelay = rewarded ? 0 : b.interstitialCloseDelay;
    ad.length = rewarded ? b.rewardedLength : 0;
    ad.onClosed = [placementId, listener, rewarded](bool earned) {
        // Only a rewarded ad closed without earning gives Skipped; an interstitial gives Completed
        // even when earned is false.
        if (auto l = listener.lock())
            l->onShowComplete(placementId, !rewarded || earned ? SecondaryShowCompletionState::Completed
                                                               : SecondaryShowCompletionState::Skipped);
    };
    if (!runtime_.screen().present(std::move(ad), runtime_.now()))
        return fail(SecondaryShowError::AlreadyShowing, "another ad is on screen");
    // Used up only once the screen has accepted the ad: after AlreadyShowing the placement stays
    // ready for another try.
    ready_.erase(placementId);
    runtime_.after(0, [placementId, listener] {
        if (auto l = listener.lock()) l->onShowStart(placementId);
    });
}

}  // namespace platform
