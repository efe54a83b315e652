#pragma once
// The secondary ad network, simulated: interstitial and rewarded ads by placement id, reported to
// one listener. Initialisation completes (or fails) after a latency; a placement loads once per
// load call and is used up by a show. Listener calls run on the main thread from a later frame's
// update; a listener that is gone by then is skipped.
#include <memory>
#include <set>
#include <string>

#include "platform/ads/AdRuntime.h"

namespace platform {

enum class SecondaryInitializationError { Unknown, InternalError, InvalidArgument, AdBlockerDetected };
enum class SecondaryLoadError { Unknown, InitializeFailed, InternalError, InvalidArgument, NoFill, Timeout };
enum class SecondaryShowError {
    NotInitialized,
    NotReady,
    VideoPlayerError,
    InvalidArgument,
    AlreadyShowing,
    InternalError
};
enum class SecondaryShowCompletionState { Skipped = 0, Completed = 1, Unknown = 2 };
const char* secondaryErrorName(SecondaryInitializationError e);
const char* secondaryErrorName(SecondaryLoadError e);

class SecondaryListener {
public:
    virtual ~SecondaryListener() = default;
    virtual void onInitializationComplete() = 0;
    virtual void onInitializationFailed(SecondaryInitializationError error, const std::string& message) = 0;
    virtual void onAdLoaded(const std::string& placementId) = 0;
    virtual void onAdFailedToLoad(const std::string& placementId, SecondaryLoadError error,
                                  const std::string& message) = 0;
    virtual void onShowFailure(const std::string& placementId, SecondaryShowError error,
                               const std::string& message) = 0;
    virtual void onShowStart(const std::string& placementId) = 0;
    virtual void onShowClick(const std::string& placementId) = 0;
    virtual void onShowComplete(const std::string& placementId, SecondaryShowCompletionState state) = 0;
};

class SecondaryAdNetwork {
public:
    explicit SecondaryAdNetwork(AdRuntime& runtime) : runtime_(runtime) {}

    void initialize(std::string gameId, bool testMode, std::weak_ptr<SecondaryListener> listener);
    bool isInitialized() const { return initialized_; }
    bool testMode() const { return testMode_; }
    const std::string& gameId() const { return gameId_; }
    // Consent: false asks for non-personalised ads from the next load on.
    void setPersonalised(bool personalised) { personalised_ = personalised; }

    // Placement ids whose name holds "ewarded" are rewarded; the others are interstitials.
    void load(const std::string& placementId, std::weak_ptr<SecondaryListener> listener);
    void show(const std::string& placementId, std::weak_ptr<SecondaryListener> listener);
    bool isReady(const std::string& placementId) const { return ready_.count(placementId) > 0; }
    int loadsRequested() const { return loads_; }

private:
    AdRuntime& runtime_;
    std::string gameId_;
    bool testMode_ = false;
    bool initialized_ = false;
    bool personalised_ = false;
    std::set<std::string> ready_;
    int loads_ = 0;
};

}  // namespace platform
