// The ad switches: first-run defaults, the cache in the preference store, what a completed fetch
// changes, and the one live manager.
#include "game/ads/AdsRemoteConfigManager.h"

#include "AdsFixture.h"
#include "engine/core/Preferences.h"

namespace adstest {

namespace {

// Runs the ad switches against a canned remote answer and the preference store. A test stores its
// preferences and sets the answer first, because build() hands the settings to a new app and the
// manager reads its cache on the first frame; fetched() then carries the run past the fetch. Each
// build() replaces the app while the preferences outlive it, so a second build() in one test plays
// the next run of the game.
class AdsRemoteConfigManagerTest : public AdsFixture {
protected:
    void answer(const std::string& body, long status = 200) {
        settings.remoteAnswer = platform::FetchResult{true, {}, status, body};
    }
    // The fetch starts 0.1 s after the mediator; the worker answers at once.
    void fetched() {
        seconds(0.15);
        // Waits in real time, since the worker does not run on frames, and gives up after 200 naps
        // of 1 ms so that a stuck fetch cannot hang the test.
        for (int i = 0; i < 200 && services().remoteConfig().fetchRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        frames(1);
    }
};

TEST_F(AdsRemoteConfigManagerTest, AFirstRunAllowsEverythingAndHidesNothing) {
    build();
    EXPECT_TRUE(switches->CanShowBannerAd());
    EXPECT_FALSE(switches->IsHideAd());
    for (int p : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(switches->CanShowPlacement(p));
    }
}

TEST_F(AdsRemoteConfigManagerTest, CachedSwitchesApplyFromTheFirstFrameAndPlacementsWithoutASwitchStayAllowed) {
    Preferences::setInt("Gameplay", 0);
    Preferences::setInt("LevelSelection", 0);
    Preferences::setInt("HideAllAds", 7);
    build();
    EXPECT_FALSE(switches->CanShowInterstitialAd(PlaceholderName::Gameplay));
    EXPECT_FALSE(switches->CanShowInterstitialAd(PlaceholderName::LevelSelection));
    EXPECT_TRUE(switches->CanShowInterstitialAd(PlaceholderName::OnPause));
    EXPECT_TRUE(switches->IsHideAd()) << "any stored value but 0 is true";
    // Allowed even with HideAllAds on: this call answers for the placement alone, and the hide-all
    // switch is asked through IsHideAd.
    for (int p : {4, 6, 13}) EXPECT_TRUE(switches->CanShowPlacement(p)) << p;
}

TEST_F(AdsRemoteConfigManagerTest, ACompletedFetchSetsTheNineFedSwitchesAndStoresAllThirteen) {
    // Stored as 0 while the answer says true, so the OnPause row below shows that this field of
    // the answer is ignored.
    Preferences::setInt("OnPause", 0);
    answer(R"({"HideAllAds": true, "CutSceneToGamePlay": true, "LevelSelectionToCutSceneLoading": false,
               "PlayerSelectionToLevelSelectionLoading": true, "Native": false, "OnPause": true})");
    build();
    fetched();
    struct Row {
        const char* key;
        int stored;
    };
    // Four keys are not fed by the answer: OnPause keeps its stored 0, while OnComplete, OnFailed
    // and onReward are written with their first-run 1.
    const Row rows[] = {
        {"BannerShow", 0},  // absent from the answer: off
        {"HideAllAds", 1},       {"MainMenu", 0},       {"ModeSelection", 0}, {"LevelSelection", 0},
        {"PlayerSelection1", 1}, {"LoadingScreen1", 0}, {"Gameplay", 1},  // fed by "CutSceneToGamePlay"
        {"OnPause", 0},                                                   // never fetched: the stored value stays
        {"OnComplete", 1},       {"OnFailed", 1},       {"onReward", 1},      {"Native", 0},
    };
    // No row expects -1, so a key that was never written fails here instead of passing as a
    // default.
    for (const Row& r : rows) EXPECT_EQ(Preferences::getInt(r.key, -1), r.stored) << r.key;
    EXPECT_FALSE(switches->CanShowBannerAd());
    EXPECT_TRUE(switches->IsHideAd());
}

TEST_F(AdsRemoteConfigManagerTest, AFetchLackingBannerShowStopsLaterBannerRequestsThisRunAndTheNext) {
    answer(R"({"CutSceneToGamePlay": true})");
    build();
    fetched();
    seconds(1);
    EXPECT_EQ(ads->primaryBannerView, nullptr);
    EXPECT_FALSE(screen().banner().visible);
    // With no canned answer for the second build, only the stored 0 can keep the banner away.
    settings.remoteAnswer.reset();
    build();
    seconds(1);
    EXPECT_EQ(ads->primaryBannerView, nullptr) << "the stored 0 holds in the next run";
}

TEST_F(AdsRemoteConfigManagerTest, ABadAnswerChangesNoSwitch) {
    Preferences::setInt("Gameplay", 0);
    // A missing closing brace, an error status and a number in place of a boolean: applying any of
    // them would turn the banner off. The L suffixes give the pairs one type, which the braced
    // list needs.
    for (auto [body, status] : {std::pair{"{\"BannerShow\": false", 200L}, std::pair{"{\"BannerShow\": false}", 503L},
                                std::pair{"{\"BannerShow\": 0}", 200L}}) {
        SCOPED_TRACE(body);
        answer(body, status);
        build();
        fetched();
        EXPECT_TRUE(switches->CanShowBannerAd());
        EXPECT_FALSE(switches->CanShowInterstitialAd(PlaceholderName::Gameplay));
    }
}

TEST_F(AdsRemoteConfigManagerTest, ASecondManagerDestroysItselfAndLeavesTheFirstOnesSwitches) {
    answer(R"({"BannerShow": true, "CutSceneToGamePlay": false})");
    build();
    fetched();
    ASSERT_FALSE(switches->CanShowInterstitialAd(PlaceholderName::Gameplay));
    Preferences::setInt("Gameplay", 1);  // what a second manager would read on its first frame
    SceneObject& later = app->scene().createObject("LaterSwitches");
    later.addComponent<AdsRemoteConfigManager>();
    frames(2);
    EXPECT_EQ(AdsRemoteConfigManager::Instance.get(), switches);
    EXPECT_EQ(app->scene().find("LaterSwitches"), nullptr);
    EXPECT_FALSE(switches->CanShowInterstitialAd(PlaceholderName::Gameplay));
}

TEST_F(AdsRemoteConfigManagerTest, ADestroyedManagerIsNoLongerNotified) {
    answer(R"({"BannerShow": true})");
    build();
    fetched();
    ASSERT_TRUE(switches->subscribed());
    EXPECT_EQ(services().remoteConfig().subscriberCount(), 1u);
    app->destroy(switches->object());
    // The destroyed object carried both components, so switches and ads must not be used from here
    // on; the service is asked instead.
    frames(1);
    EXPECT_EQ(services().remoteConfig().subscriberCount(), 0u);
}

}  // namespace

}  // namespace adstest
