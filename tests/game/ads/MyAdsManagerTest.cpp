// The ad mediator's start-up timeline, priority rule, retries, rewarded payments and ids.
#include "game/ads/MyAdsManager.h"

#include "AdsFixture.h"
#include "engine/core/Device.h"
#include "engine/core/Preferences.h"

namespace adstest {

namespace {

// Drives the mediator through simulated networks by running frames and looking at what reaches the
// ad screen. Network behaviour and preferences are set before build(), authored fields inside its
// callback, and most tests then run 0.8 s to get past the primary requests at 0.5 s. Load counts
// are compared with a number taken just before the action, because start-up and retries add loads
// of their own. Checks made with no frame in between pin down what happens inside the call itself.
class MyAdsManagerTest : public AdsFixture {};

TEST_F(MyAdsManagerTest, StartUpRequestsTheThreePrimaryAdsAtHalfASecondAndTheSecondaryOnesOnInit) {
    build();
    EXPECT_EQ(primaryLoads(), 0);
    seconds(0.3);
    EXPECT_EQ(secondaryLoads(), 2) << "interstitial and rewarded, once initialised";
    EXPECT_EQ(primaryLoads(), 0);
    // Together with the first frame and the 0.3 s above, this takes the run just past the 0.5 s
    // mark.
    seconds(0.25);
    EXPECT_EQ(primaryLoads(), 3) << "interstitial, rewarded and banner at 0.5 s";
    seconds(0.2);
    EXPECT_TRUE(ads->IsInterstitialLoaded());
    EXPECT_TRUE(ads->IsRewardedVideoLoaded());
    // This flag and rewardedAdLoaded follow the secondary network: later tests see the one drop
    // when a secondary interstitial shows, and the other set while the primary has no video.
    EXPECT_TRUE(ads->interstitalAdLoaded);
    EXPECT_TRUE(ads->rewardedAdLoaded);
    EXPECT_TRUE(ads->bannerLoaded);
    EXPECT_TRUE(screen().banner().visible) << "a loaded banner shows without a show call";
    EXPECT_EQ(screen().banner().position, 1);
}

TEST_F(MyAdsManagerTest, AnInterstitialAtASwitchedOffPlacementOrWithAllAdsHiddenDoesNothing) {
    for (const char* key : {"Gameplay", "HideAllAds"}) {
        SCOPED_TRACE(key);
        // Without this the Gameplay 0 of the first round would still block the placement in the
        // second, and HideAllAds would prove nothing.
        Preferences::deleteAll();
        Preferences::setInt(key, std::string(key) == "HideAllAds" ? 1 : 0);
        Preferences::setInt("BannerShow", 1);
        build();
        seconds(0.8);
        const int loads = primaryLoads();
        // Noted, not expected: the rule is that the call leaves the banner alone, whether or not
        // it is up in this round.
        const bool banner = screen().banner().visible;
        ads->ShowInterstitialAds(AdPriority::Primary, PlaceholderName::Gameplay);
        // A banner hide can come a frame after the call, so a check in the same frame would miss
        // it.
        frames(2);
        EXPECT_FALSE(screen().fullScreenShowing());
        EXPECT_EQ(primaryLoads(), loads) << "nothing is requested";
        EXPECT_EQ(screen().banner().visible, banner) << "the banner is left as it was";
    }
}

TEST_F(MyAdsManagerTest, WithNothingReadyPrimaryHidesTheBannerNextFrameAndSecondaryKeepsIt) {
    settings.ads.primaryInterstitial.fill = 0;
    settings.ads.secondaryInterstitial.fill = 0;
    struct Case {
        AdPriority priority;
        bool bannerAfter;
    };
    for (const Case c : {Case{AdPriority::Primary, false}, Case{AdPriority::Secondary, true}}) {
        SCOPED_TRACE(static_cast<int>(c.priority));
        build();
        seconds(0.8);  // the interstitial failed its load and its three reloads
        // Has to hold first, or the Primary case would find no banner afterwards without anything
        // having hidden it.
        ASSERT_TRUE(screen().banner().visible);
        const int loads = primaryLoads();
        ads->ShowInterstitialAds(c.priority, PlaceholderName::Gameplay);
        EXPECT_TRUE(screen().banner().visible) << "not in the same frame";
        EXPECT_EQ(primaryLoads(), loads + 1) << "a primary interstitial is requested";
        frames(1);
        EXPECT_EQ(screen().banner().visible, c.bannerAfter);
        EXPECT_FALSE(screen().fullScreenShowing());
    }
}

TEST_F(MyAdsManagerTest, FourBannerFailuresMakeThreeReloadsAndThenNoneForTheRun) {
    settings.ads.primaryBanner.fill = 0;
    build();
    // Opened before the first request at 0.5 s, so the count covers the whole run: one request and
    // three reloads make 4 failures.
    LogCapture log;
    seconds(2);
    EXPECT_EQ(log.count(LogLevel::Warning, "Banner Failed to load: No fill"), 4);
    EXPECT_EQ(ads->bannerRecheckCounter, 3);
    // The counter stays at 3 and is not set back by a new request, so this adds a single failure:
    // 4 + 1 = 5.
    ads->RequestAndShowPrimaryBanner();
    seconds(0.5);
    EXPECT_EQ(log.count("Banner Failed to load: No fill"), 5) << "a later request fails once, with no reload";
    EXPECT_FALSE(ads->bannerLoaded);
}

TEST_F(MyAdsManagerTest, InterstitialFailuresRetryAtMostThreeTimes) {
    settings.ads.primaryInterstitial.fill = 0;
    build();
    LogCapture log;
    seconds(2);
    EXPECT_EQ(log.count("Interstitial Failed to load: No fill"), 4);
    // The same one request and three reloads as for the banner, kept on a counter of its own.
    EXPECT_EQ(ads->interRecheckCounter, 3);
}

TEST_F(MyAdsManagerTest, PrimaryPriorityShowsThePrimaryInterstitialAndItsCloseBringsTheBannerBack) {
    build();
    seconds(0.8);
    ads->ShowInterstitialAds(AdPriority::Primary, PlaceholderName::Gameplay);
    ASSERT_TRUE(screen().fullScreenShowing());
    EXPECT_EQ(screen().fullScreen().network, "primary");
    frames(1);
    EXPECT_FALSE(screen().banner().visible);
    EXPECT_FALSE(screen().requestClose(Time::realtimeSinceStartup)) << "no close for 2 s";
    seconds(2.0);
    LogCapture log;
    const int loads = primaryLoads();
    EXPECT_TRUE(screen().requestClose(Time::realtimeSinceStartup));
    EXPECT_TRUE(log.contains("Interstitial Closed event received."));
    // No frame has run since the close, so the primary network's close handler restores the banner
    // within the call; after a secondary show the next test runs a frame first.
    EXPECT_TRUE(screen().banner().visible);
    EXPECT_EQ(primaryLoads(), loads + 1) << "the used interstitial is replaced";
}

TEST_F(MyAdsManagerTest, SecondaryPriorityPrefersTheSecondaryInterstitialAndReloadsIt) {
    build();
    seconds(0.8);
    const int loads = secondaryLoads();
    ads->ShowInterstitialAds(AdPriority::Secondary, PlaceholderName::Gameplay);
    ASSERT_TRUE(screen().fullScreenShowing());
    EXPECT_EQ(screen().fullScreen().network, "secondary");
    EXPECT_FALSE(screen().banner().visible) << "hidden at once";
    EXPECT_FALSE(ads->interstitalAdLoaded);
    EXPECT_EQ(secondaryLoads(), loads + 1);
    // Longer than the 2 s for which an interstitial refuses to close.
    seconds(2.1);
    screen().requestClose(Time::realtimeSinceStartup);
    frames(1);
    EXPECT_TRUE(screen().banner().visible) << "the secondary show complete brings the banner back";
}

TEST_F(MyAdsManagerTest, SecondaryRewardedPaysOnlyWhenCompletedAndNeverRaisesThePrimaryEvent) {
    // With no primary video to be had, the one shown below must be the secondary one, whose format
    // is checked but not its network.
    settings.ads.primaryRewarded.fill = 0;
    // ShowRewardedVideo takes no priority argument and goes by this field.
    build([](MyAdsManager& m) { m.adPriority = AdPriority::Secondary; });
    int raised = 0;
    ads->onRewardedVideoCompleteEvent.subscribe([&] { ++raised; });
    seconds(0.8);
    ASSERT_TRUE(ads->rewardedAdLoaded);
    LogCapture log;
    // No level runs in this app, so the warning stands in for the payment: one line for each
    // reward that would have been paid.
    const char* kNoLevel = "Rewarded video (secondary) completed with no level running; no reward paid";

    ads->ShowRewardedVideo();
    ASSERT_EQ(screen().fullScreen().format, platform::AdFormat::Rewarded);
    seconds(1);
    screen().requestClose(Time::realtimeSinceStartup);  // skipped
    frames(1);
    EXPECT_EQ(log.count(kNoLevel), 0) << "a skipped video pays nothing";

    seconds(0.3);
    ASSERT_TRUE(ads->rewardedAdLoaded) << "loaded again right after the show";
    ads->ShowRewardedVideo();
    seconds(5.1);
    screen().requestClose(Time::realtimeSinceStartup);
    frames(1);
    EXPECT_EQ(log.count(kNoLevel), 1) << "a completed one pays once (here: nobody to pay, and no crash)";
    // Covers the skipped and the completed video alike: listeners of this event hear nothing from
    // the secondary network.
    EXPECT_EQ(raised, 0);
}

TEST_F(MyAdsManagerTest, PrimaryRewardedRaisesTheEventAndAFailedOrSkippedVideoIsFetchedAgain) {
    build();
    int raised = 0;
    ads->onRewardedVideoCompleteEvent.subscribe([&] { ++raised; });
    seconds(0.8);
    ads->ShowRewardedVideo();
    ASSERT_EQ(screen().fullScreen().network, "primary");
    seconds(1);
    screen().requestClose(Time::realtimeSinceStartup);
    EXPECT_EQ(raised, 0);
    seconds(0.2);
    EXPECT_TRUE(ads->IsRewardedVideoLoaded()) << "the bonus button works again";
    ads->ShowRewardedVideo();
    seconds(5.05);
    // The reward comes from watching for about 5 s, with no close requested. A total of 1 also
    // rules out a late reward from the skipped video.
    EXPECT_EQ(raised, 1);
}

TEST_F(MyAdsManagerTest, ShowRewardedVideoWithNothingReadyShowsAndPaysNothing) {
    settings.ads.primaryRewarded.fill = 0;
    settings.ads.secondaryRewarded.fill = 0;
    for (AdPriority p : {AdPriority::Primary, AdPriority::Secondary}) {
        build([p](MyAdsManager& m) { m.adPriority = p; });
        seconds(1.5);
        // A new capture for each round, so the second cannot pass on the message of the first.
        LogCapture log;
        ads->ShowRewardedVideo();
        frames(1);
        EXPECT_FALSE(screen().fullScreenShowing());
        EXPECT_TRUE(log.contains("ShowRewardedVideo: no rewarded video ready"));
    }
}

TEST_F(MyAdsManagerTest, LiveIdsFollowTheDeviceMemoryAndTestModeUsesTheNetworksTestIds) {
    struct Case {
        game::AdType type;
        int memoryMB;
        const char* banner;
    };
    // The first two rows sit on either side of the limit: 2048 MB still takes the first id, 2049
    // MB the second. The third shows test mode overriding the authored ids.
    const Case cases[] = {{game::AdType::LiveAds, 2048, "live-banner-1"},
                          {game::AdType::LiveAds, 2049, "live-banner-2"},
                          {game::AdType::TestAds, 2048, "pub-0000000000000000/1000000001"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memoryMB);
        Device::overrideMemoryMB(c.memoryMB);
        build([&](MyAdsManager& m) {
            m.adType = c.type;
            m.appID = "authored-app";
            m.primaryBannerId1 = "live-banner-1";
            m.primaryBannerId2 = "live-banner-2";
        });
        EXPECT_EQ(ads->primaryBannerId, c.banner);
        EXPECT_EQ(ads->appID, c.type == game::AdType::TestAds ? "pub-0000000000000000~1000000000" : "authored-app");
        EXPECT_EQ(services().secondaryAds().testMode(), c.type == game::AdType::TestAds);
    }
    // The override is not tied to the app and would reach later tests. The checks above are
    // EXPECTs, so a failed one still gets here.
    Device::reset();
}

TEST_F(MyAdsManagerTest, AdsArePersonalisedOnlyAfterTheConsentWasGiven) {
    for (int consent : {0, 1}) {
        // Despite its name the key holds the consent: 1 is given, 0 is not. It is written before
        // build() so that the ads loaded at start-up already carry it.
        Preferences::setInt("IsFirsttime", consent);
        build();
        seconds(0.8);
        EXPECT_EQ(screen().banner().personalised, consent == 1);
        ads->ShowInterstitialAds(AdPriority::Secondary, PlaceholderName::Gameplay);
        EXPECT_EQ(screen().fullScreen().personalised, consent == 1) << "the secondary network gets the answer too";
    }
}

TEST_F(MyAdsManagerTest, ASecondMediatorDestroysItselfAndTheFirstStaysTheInstance) {
    build();
    SceneObject& later = app->scene().createObject("LaterAds");
    later.addComponent<MyAdsManager>();
    // One frame is enough for the newcomer to start, find the instance taken and remove its whole
    // object.
    frames(1);
    EXPECT_EQ(MyAdsManager::Instance(), ads);
    EXPECT_EQ(app->scene().find("LaterAds"), nullptr);
}

}  // namespace

}  // namespace adstest
