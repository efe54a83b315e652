/*
 * Makes the ad, analytics and notification components known to the engine, then registers the
 * platform's service globals, all through one call; a further component type of this group needs
 * its own line here.
 */
#include "game/ads/RegisterAdsTypes.h"

#include "engine/core/Reflect.h"
#include "game/ads/AdOverlay.h"
#include "game/ads/AdsRemoteConfigManager.h"
#include "game/ads/MyAdsManager.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/PushNotification.h"
#include "platform/Services.h"

namespace game {

void registerAdsAndServiceTypes() {
    engine::registerComponent<AdOverlay>();
    engine::registerComponent<AdsRemoteConfigManager>();
    engine::registerComponent<MyAdsManager>();
    engine::registerComponent<AnalyticsEvents>();
    engine::registerComponent<PushNotification>();
    platform::registerServiceGlobals();
}

}  // namespace game
