/*
 * Gives the gameplay code callable ad and analytics functions: the ad calls return at once without
 * effect, and Event writes one log line.
 */
#include "game/gameplay/GameplayServices.h"

#include "engine/core/Log.h"

namespace game::gameplay_services {

bool InterstitialReady() { return false; }

void ShowGameplayInterstitial() {}

void ShowBanner() {}

void HideBanner() {}

void ShowRewardedVideo() {}

void Event(std::string_view name, std::string_view id, std::string_view value) {
    engine::log::info("Analytics event {} ({}): {}", name, id, value);
}

}  // namespace game::gameplay_services
