// The ads behaviour file: every nonsense value is one warning and its default.
#include "platform/ads/AdBehaviour.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "../support/TempDataDir.h"

namespace {

using nlohmann::json;
using platform::AdBehaviour;

// Exercises both ways into an AdBehaviour: parseAdBehaviour on JSON that is already parsed, and
// loadAdBehaviourFile on a path. Both hand back a usable object whatever the input, and report
// trouble through the caller's warnings vector. The first test runs a table of bad documents
// against a default-constructed object; the second writes files into a temporary data folder and
// reads them back.
TEST(AdBehaviourTest, NonsenseValuesAreWarnedAboutAndKeepTheirDefaults) {
    const AdBehaviour defaults;
    struct Case {
        const char* doc;
        const char* warning;  // part of the one line
    };
    // Each document holds exactly one fault, which the count below relies on. All of them are
    // valid JSON, even the bare array, so json::parse succeeds and the fault reaches
    // parseAdBehaviour.
    const Case cases[] = {
        {R"({"primary": {"banner": {"fill": 7}}})", "primary.banner.fill is 7, not a number in [0, 1]"},
        {R"({"primary": {"interstitial": {"latency": -2}}})", "primary.interstitial.latency is -2"},
        {R"({"secondary": {"rewarded": {"fill": "all"}}})", "secondary.rewarded.fill is \"all\""},
        {R"({"secondary": {"init_fails": "yes"}})", "secondary.init_fails is not true or false"},
        {R"({"viewer": {"rewarded": "maybe"}})", "viewer.rewarded is \"maybe\""},
        {R"({"seed": -1})", "seed is -1"},
        {R"({"primary": {"banner": {"error_code": 1.5}}})", "error_code is 1.5"},
        {R"({"primary": []})", "primary is not an object"},
        {R"({"tertiary": {}})", "unknown key 'tertiary'"},
        {R"([1, 2])", "not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        std::vector<std::string> warnings;
        const AdBehaviour b = platform::parseAdBehaviour(json::parse(c.doc), warnings);
        // Stops this test on a wrong count, because the next line indexes warnings[0].
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        EXPECT_EQ(b.primaryBanner.fill, defaults.primaryBanner.fill);
        EXPECT_EQ(b.primaryInterstitial.latency, defaults.primaryInterstitial.latency);
        EXPECT_EQ(b.secondaryRewarded.fill, defaults.secondaryRewarded.fill);
        EXPECT_EQ(b.rewarded, AdBehaviour::Rewarded::Player);
    }
}

TEST(AdBehaviourTest, AFileSetsWhatItNamesAndABrokenFileGivesTheDefaults) {
    testsupport::TempDataDir data;
    const auto good = engine::dataDir() / "ads.json";
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the load.
    std::ofstream(good) << R"({"seed": 9, "primary": {"rewarded": {"fill": 0.25, "latency": 4, "error": "Busy"}},
                               "viewer": {"rewarded": "skip", "interstitial_close_after": 3}})";
    std::vector<std::string> warnings;
    const AdBehaviour b = platform::loadAdBehaviourFile(good.string(), warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(b.seed, 9u);
    EXPECT_FLOAT_EQ(b.primaryRewarded.fill, 0.25f);
    EXPECT_FLOAT_EQ(b.primaryRewarded.latency, 4);
    EXPECT_EQ(b.primaryRewarded.error, "Busy");
    EXPECT_EQ(b.rewarded, AdBehaviour::Rewarded::Skip);
    EXPECT_FLOAT_EQ(b.closeInterstitialAfter, 3);

    const auto broken = engine::dataDir() / "broken.json";
    // The text ends before the value of seed, so parsing fails. The second path in the loop is
    // never created.
    std::ofstream(broken) << "{\"seed\": ";
    for (const std::string& path : {broken.string(), (engine::dataDir() / "missing.json").string()}) {
        // The vector is reused, so a warning left from the first path could be counted against the
        // second.
        warnings.clear();
        const AdBehaviour d = platform::loadAdBehaviourFile(path, warnings);
        EXPECT_EQ(warnings.size(), 1u) << path;
        EXPECT_EQ(d.seed, AdBehaviour{}.seed);
    }
}

}  // namespace
