/*
 * Hides its own object on enabling unless online with a rewarded video loaded; a missing ads
 * manager counts as no video, and nothing here switches the object on again.
 */
#include "game/frontend/internetconnectivity.h"

#include "engine/core/Device.h"
#include "engine/core/SceneObject.h"
#include "game/ads/MyAdsManager.h"

namespace game {

void internetconnectivity::onEnable() {
    MyAdsManager* ads = MyAdsManager::Instance();
    const bool videoReady = ads && (ads->primaryRewardedLoaded() || ads->rewardedAdLoaded);
    if (!engine::Device::online() || !videoReady) object().setActive(false);
}

}  // namespace game
