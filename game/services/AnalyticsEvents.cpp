/*
 * Keeps no state of its own: the startup check and the event call each fetch the shared analytics
 * service when they run.
 */
#include "game/services/AnalyticsEvents.h"

#include "engine/core/Log.h"
#include "platform/Services.h"

namespace game {

void AnalyticsEvents::awake() {
    // The callback captures nothing, so it stays valid even if the component is destroyed before
    // the check completes.
    platform::services().analytics().checkAndFixDependenciesAsync([](platform::DependencyStatus status) {
        if (status != platform::DependencyStatus::Available)
            engine::log::error("Could not resolve all analytics dependencies: {}",
                               platform::dependencyStatusName(status));
        platform::services().analytics().setAnalyticsCollectionEnabled(true);
    });
}

void AnalyticsEvents::Event(const std::string& SceneName, const std::string& Identifier, const std::string& value) {
    platform::AnalyticsService& a = platform::services().analytics();
    a.setUserProperty(Identifier, value);
    a.logEvent(SceneName, Identifier, value);
}

}  // namespace game
