// The sounds made by tools/make_sounds.py: every one the game plays is there and readable, small,
// and the loops run from their last sample into their first without a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/core/Paths.h"

namespace engine::test {
namespace {

TEST(ShippedSoundsTest, EverySoundIsThereAndLoopsAreSeamless) {
    struct Case {
        const char* name;
        bool loops;
        double maxSeconds;
    };
    const Case cases[] = {
        {"engine_idle_loop", true, 5},   {"engine_high_loop", true, 5},   {"engine_start", false, 5},
        {"gear_change", false, 2},       {"skid_loop", true, 5},          {"checkpoint", false, 3},
        {"level_complete", false, 5},    {"level_failed", false, 5},      {"countdown_beep", false, 1},
        {"countdown_go", false, 1},      {"button_press", false, 1},      {"stunt_whoosh_1", false, 3},
        {"stunt_whoosh_2", false, 3},    {"stunt_whoosh_3", false, 3},    {"music_menu_loop", true, 20},
        {"music_game_loop_1", true, 20}, {"music_game_loop_2", true, 20},
    };
    for (const Case& c : cases) {
        std::string error;
        auto clip = AudioClip::loadWav(contentPath(std::string("sounds/") + c.name + ".wav"), error);
        ASSERT_TRUE(clip) << c.name << ": " << error;
        EXPECT_EQ(clip->channels(), 1) << c.name;
        EXPECT_EQ(clip->frequency(), 22050) << c.name;
        EXPECT_GT(clip->length(), 0.05) << c.name;
        EXPECT_LE(clip->length(), c.maxSeconds) << c.name;
        if (!c.loops) continue;
        // The jump across the seam is no bigger than the steps the sound takes anyway.
        const auto& s = clip->samples();
        std::vector<int> steps;
        for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
        std::sort(steps.begin(), steps.end());
        const int typical = steps[steps.size() * 99 / 100];
        EXPECT_LE(std::abs(s.front() - s.back()), typical) << c.name;
    }
}

// Circular autocorrelation of a loop at a lag, as a share of the signal's energy.
double correlation(const std::vector<int16_t>& s, size_t lag) {
    double mean = 0;
    for (int16_t v : s) mean += v;
    mean /= static_cast<double>(s.size());
    double num = 0, energy = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        num += (s[i] - mean) * (s[(i + lag) % s.size()] - mean);
        energy += (s[i] - mean) * (s[i] - mean);
    }
    return num / energy;
}

// Strength of one frequency in a loop (a single DFT bin).
double strength(const std::vector<int16_t>& s, double hz, int rate) {
    double re = 0, im = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double a = 2 * M_PI * hz * static_cast<double>(i) / rate;
        re += s[i] * std::cos(a);
        im += s[i] * std::sin(a);
    }
    return std::hypot(re, im);
}

// The game pitches the high loop by EngineRPM / MaxEngineRPM and the idle loop by one more, so the
// high loop must be the engine at MaxEngineRPM and the idle loop at a third of it (where both
// layers sound alike mid-fade). A four-stroke's sound repeats once per two turns: rpm / 120 Hz.
TEST(ShippedSoundsTest, EngineLoopsRunAtTheSpeedsThePitchRuleExpectsAndSoundLikeAnEngine) {
    std::ifstream bikeFile(contentPath("prefabs/bikes/SportBike.json"));
    const auto bike = nlohmann::json::parse(bikeFile);
    float maxRpm = 0;
    for (const auto& c : bike["root"]["components"])
        if (c["type"] == "BikeController") maxRpm = c["fields"]["MaxEngineRPM"].get<float>();
    ASSERT_GT(maxRpm, 0);

    struct Case {
        const char* name;
        float rpm;
    };
    for (const Case c : {Case{"engine_high_loop", maxRpm}, Case{"engine_idle_loop", maxRpm / 3}}) {
        std::string error;
        auto clip = AudioClip::loadWav(contentPath(std::string("sounds/") + c.name + ".wav"), error);
        ASSERT_TRUE(clip) << error;
        const auto& s = clip->samples();
        const double cycleHz = c.rpm / 120.0;
        const auto period = static_cast<size_t>(std::lround(clip->frequency() / cycleHz));
        // It repeats at the engine's cycle, and not a tenth off it either way.
        EXPECT_GT(correlation(s, period), 0.8) << c.name;
        EXPECT_LT(correlation(s, period * 9 / 10), correlation(s, period) - 0.3) << c.name;
        EXPECT_LT(correlation(s, period * 11 / 10), correlation(s, period) - 0.3) << c.name;
        // A firing pulse train, not a tone: several strong harmonics of the cycle, none alone.
        std::vector<double> harmonics;
        for (int k = 1; k <= 8; ++k) harmonics.push_back(strength(s, cycleHz * k, clip->frequency()));
        const double top = *std::max_element(harmonics.begin(), harmonics.end());
        const auto strong = std::count_if(harmonics.begin(), harmonics.end(), [&](double h) { return h > top * 0.25; });
        EXPECT_GE(strong, 4) << c.name;
        // Loops hold whole cycles, so the pitch is the same on every pass.
        const double cycles = clip->length() * cycleHz;
        EXPECT_NEAR(cycles, std::round(cycles), 1e-3) << c.name;
    }
}

}  // namespace
}  // namespace engine::test
