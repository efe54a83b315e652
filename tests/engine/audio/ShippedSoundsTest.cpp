// The sounds made by tools/make_sounds.py: every one the game plays is there and readable, small,
// and the loops run from their last sample into their first without a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/audio/AudioClip.h"
#include "engine/core/Paths.h"

namespace engine::test {
namespace {

TEST(ShippedSoundsTest, EverySoundIsThereAndLoopsAreSeamless) {
    struct Case { const char* name; bool loops; double maxSeconds; };
    const Case cases[] = {
        {"engine_idle_loop", true, 5},   {"engine_high_loop", true, 5}, {"engine_start", false, 5},
        {"gear_change", false, 2},       {"skid_loop", true, 5},        {"checkpoint", false, 3},
        {"level_complete", false, 5},    {"level_failed", false, 5},    {"countdown_beep", false, 1},
        {"countdown_go", false, 1},      {"button_press", false, 1},    {"stunt_whoosh_1", false, 3},
        {"stunt_whoosh_2", false, 3},    {"stunt_whoosh_3", false, 3},  {"music_menu_loop", true, 20},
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

}  // namespace
}  // namespace engine::test
