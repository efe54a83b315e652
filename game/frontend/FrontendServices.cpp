/*
 * Forwards banner and event calls to gameplay_services; both readiness queries answer false, even
 * after ShowBanner, and the level-selection interstitial call does nothing.
 */
#include "game/frontend/FrontendServices.h"

#include "game/gameplay/GameplayServices.h"

namespace game::frontend_services {

bool BannerLoaded() { return false; }
void ShowBanner() { gameplay_services::ShowBanner(); }
void HideBanner() { gameplay_services::HideBanner(); }
bool RewardedReady() { return false; }
void ShowLevelSelectionInterstitial() {}
void Event(std::string_view name, std::string_view id, std::string_view value) {
    gameplay_services::Event(name, id, value);
}

}  // namespace game::frontend_services
