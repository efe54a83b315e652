#pragma once
// The ad mediator and its switches on one object of a fresh app whose simulated networks behave
// as the test says; frames of 20 ms.
#include <gtest/gtest.h>

#include <functional>

#include "../../support/TempDataDir.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/ads/AdsRemoteConfigManager.h"
#include "game/ads/MyAdsManager.h"
#include "platform/Services.h"

namespace adstest {

using namespace engine;
using game::AdPriority;
using game::AdsRemoteConfigManager;
using game::MyAdsManager;
using game::PlaceholderName;

// Quick networks that fill everything: tests switch off what they need.
inline platform::AdBehaviour quickAds() {
    platform::AdBehaviour b;
    b.primaryInitLatency = 0.05f;
    b.secondaryInitLatency = 0.05f;
    for (platform::AdUnitBehaviour* u : {&b.primaryBanner, &b.primaryInterstitial, &b.primaryRewarded,
                                         &b.primaryAppOpen, &b.secondaryInterstitial, &b.secondaryRewarded})
        *u = {1.0f, 0.1f, 3, "No fill"};
    return b;
}

class AdsFixture : public ::testing::Test {
public:
    static constexpr double kFrame = 0.02;
    testsupport::TempDataDir data;
    platform::ServiceSettings settings;
    std::unique_ptr<App> app;
    MyAdsManager* ads = nullptr;
    AdsRemoteConfigManager* switches = nullptr;

    AdsFixture() {
        settings.analyticsInMemory = true;
        settings.ads = quickAds();
    }

    // Builds the services object and runs its first frame (ids, initialisation, sequences started).
    void build(const std::function<void(MyAdsManager&)>& author = {}) {
        app = std::make_unique<App>();
        app->addSystem<platform::ServicesSystem>(settings);
        Scene& s = app->scene();
        s.beginBuild();
        SceneObject& o = s.createObject("AdServices");
        switches = &o.addComponent<AdsRemoteConfigManager>();
        ads = &o.addComponent<MyAdsManager>();
        ads->adsRemoteConfig = switches;
        ads->secondaryId = "5000001";
        ads->secondaryInterstitalId = "Interstitial_Android";
        ads->secondaryRewardedId = "Rewarded_Android";
        if (author) author(*ads);
        s.endBuild();
        s.makeLive(o);
        frames(1);
    }
    void frames(int n) { app->runFrames(n, kFrame); }
    void seconds(double s) { frames(static_cast<int>(s / kFrame + 0.5)); }

    platform::Services& services() { return app->system<platform::ServicesSystem>()->services(); }
    platform::AdScreen& screen() { return services().adScreen(); }
    int primaryLoads() { return services().primaryAds().loadsRequested(); }
    int secondaryLoads() { return services().secondaryAds().loadsRequested(); }
};

}  // namespace adstest
