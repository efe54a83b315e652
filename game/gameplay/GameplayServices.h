#pragma once
// The gameplay controller's calls into the ad mediator and analytics, in one place. Neither
// subsystem is in the game yet: until they join, no interstitial is ever ready (so the outcome
// gate goes straight to the result), nothing is shown, and progress events are only traced.
#include <string_view>

namespace game::gameplay_services {

// An interstitial could be shown right now (the mediator's loaded flags).
bool InterstitialReady();
// Asks for the interstitial of the gameplay placement with the mediator's configured priority.
void ShowGameplayInterstitial();
void ShowBanner();
void HideBanner();
// When the video earns its reward the mediator calls RewardGiven of the running controller.
void ShowRewardedVideo();
// One analytics event: name, identifier, value.
void Event(std::string_view name, std::string_view id, std::string_view value);

}  // namespace game::gameplay_services
