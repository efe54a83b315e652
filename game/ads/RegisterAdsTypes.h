#pragma once
namespace game {

// The ad mediator, the placement switches and the ad overlay; the analytics and reminder components.
void registerAdsAndServiceTypes();

}  // namespace game
