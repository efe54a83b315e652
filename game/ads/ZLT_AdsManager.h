#pragma once
// The framework's ad facade. The scenes call it at their ad points next to (or instead of) the
// mediator; every body is empty, so calling it has no effect. The real work is MyAdsManager's.
#include <string>

namespace game {

class ZLT_AdsManager {
public:
    static void InitializeAds() {}
    static void ShowInterstitial(int /*sequenceID*/, const std::string& /*SceneName*/) {}
    static void ShowBanner(int /*sequenceID*/, const std::string& /*SceneName*/) {}
    static void HideBanner() {}
    static void ShowRewardedVideo(int /*sequenceID*/, const std::string& /*SceneName*/) {}
};

}  // namespace game
