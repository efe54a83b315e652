#pragma once
// Calls of the front-end scenes into the ad mediator and analytics.
#include <string_view>

namespace game::frontend_services {

bool BannerLoaded();
void ShowBanner();   // the mediator's showBanenr
void HideBanner();   // the mediator's hideBanner sequence
bool RewardedReady();
void ShowLevelSelectionInterstitial();
void Event(std::string_view name, std::string_view id, std::string_view value);

}  // namespace game::frontend_services
