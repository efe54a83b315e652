#pragma once
// The outside services of one run of the game, with the desktop back ends chosen at start-up:
// the remote configuration (libcurl, or a fixed answer, or none), the two simulated ad networks,
// analytics (SQLite in the data folder, or memory) and local notifications (libnotify, or record
// only). Each App gets its own set through ServicesSystem, which also joins them to the frame:
// callbacks from service threads, ad timers and notification fire times all run in pass 1, on
// the main thread; while a full-screen ad covers the screen the game's input is blocked.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "platform/MainThreadQueue.h"
#include "platform/ads/AdBehaviour.h"
#include "platform/ads/AdRuntime.h"
#include "platform/ads/PrimaryAdNetwork.h"
#include "platform/ads/SecondaryAdNetwork.h"
#include "platform/analytics/AnalyticsService.h"
#include "platform/notify/NotificationService.h"
#include "platform/remote/RemoteConfigService.h"

namespace platform {

struct ServiceSettings {
    bool offline = false;                     // no fetch at all
    std::string remoteConfigUrl;              // empty: no fetch
    std::optional<FetchResult> remoteAnswer;  // a fixed answer instead of a fetch (scenarios, tests)
    AdBehaviour ads;
    bool analyticsInMemory = false;     // else SQLite in the data folder
    bool desktopNotifications = false;  // else record only
};

// The settings of the executable: --remote-config / MOTOSTUNT_REMOTE_CONFIG_URL, --ads, --offline.
// Scenarios and tests replace them before they create their App.
ServiceSettings& defaultServiceSettings();

class Services {
public:
    explicit Services(const ServiceSettings& settings);
    ~Services();
    Services(const Services&) = delete;

    MainThreadQueue& mainThread() { return mainThread_; }
    RemoteConfigService& remoteConfig() { return *remoteConfig_; }
    AdRuntime& ads() { return *ads_; }
    AdScreen& adScreen() { return ads_->screen(); }
    PrimaryAdNetwork& primaryAds() { return *primary_; }
    SecondaryAdNetwork& secondaryAds() { return *secondary_; }
    AnalyticsService& analytics() { return *analytics_; }
    NotificationService& notifications() { return *notifications_; }

    // Once per frame, on the main thread.
    void update();

private:
    MainThreadQueue mainThread_;
    std::unique_ptr<RemoteConfigService> remoteConfig_;
    std::unique_ptr<AdRuntime> ads_;
    std::unique_ptr<PrimaryAdNetwork> primary_;
    std::unique_ptr<SecondaryAdNetwork> secondary_;
    std::unique_ptr<AnalyticsService> analytics_;
    std::unique_ptr<NotificationService> notifications_;
};

class ServicesSystem : public engine::System {
public:
    explicit ServicesSystem(const ServiceSettings& settings = defaultServiceSettings()) : services_(settings) {}
    ~ServicesSystem() override;
    Services& services() { return services_; }
    void sampleInput() override;
    void dispatchUi() override;

private:
    Services services_;
};

// The services of the running App; a process-wide set (default settings, memory analytics) when
// the App has no ServicesSystem, so game code always has somewhere to send its calls.
Services& services();

// Scenario access: the global records "Ads", "Analytics" and "Notifications".
void registerServiceGlobals();

}  // namespace platform
