/*
 * Feeds downward speeds or a crashed bike to one RumbleFeedback and reads the result from
 * Input::lastRumble(), whose frame is -1 while nothing has rumbled since the last reset. That
 * input state is global, so it is reset around each test and before each series of speeds. The
 * RumbleFeedback itself keeps its state from one update to the next, which is what lets it compare
 * a fall with the landing after it.
 */
#include "game/gameplay/RumbleFeedback.h"

#include <gtest/gtest.h>

#include "engine/core/Preferences.h"
#include "engine/input/Input.h"
#include "game/bike/BikeController.h"
#include "tests/support/TempDataDir.h"

namespace {

using engine::Input;
using game::RumbleFeedback;

struct RumbleFeedbackTest : ::testing::Test {
    testsupport::TempDataDir data;
    RumbleFeedback rumble;
    RumbleFeedbackTest() { Input::reset(true); }
    ~RumbleFeedbackTest() override { Input::reset(true); }
    // Frames of downward speed (m/s); whether the last one rumbled.
    bool fall(std::initializer_list<float> speeds) {
        Input::reset(true);
        // Speeds are given positive downwards: 8 becomes a vertical velocity of -8, and -3 is a
        // climb.
        for (float v : speeds) rumble.update(nullptr, {0, -v, 5});
        return Input::lastRumble().frame >= 0;
    }
};

TEST_F(RumbleFeedbackTest, OnlyAHardLandingShakes) {
    struct Case {
        const char* what;
        std::initializer_list<float> speeds;
        bool rumbles;
    };
    const Case cases[] = {
        {"a drop from a jump onto the ground", {2, 5, 8, 0.5f}, true},
        {"a soft landing", {2, 4, 0.5f}, false},
        {"falling on, not landed yet", {6, 8, 10}, false},
        {"a hard landing that bounces a little", {9, 3}, true},
        {"riding up a ramp", {-3, -4, -2, 0}, false},
    };
    for (const Case& c : cases) {
        RumbleFeedback fresh;
        // Without a fresh object, the 10 m/s ending one row would come just before the next row's
        // 9.
        rumble = fresh;
        EXPECT_EQ(fall(c.speeds), c.rumbles) << c.what;
    }
}

TEST_F(RumbleFeedbackTest, ACrashShakesOnceAndTheSwitchSilencesAll) {
    game::BikeController bike;
    bike.crashed = true;
    rumble.update(&bike, {});
    EXPECT_GT(Input::lastRumble().strength, 0.5f);
    Input::reset(true);
    rumble.update(&bike, {});
    EXPECT_EQ(Input::lastRumble().frame, -1) << "still crashed: no second shake";

    engine::Preferences::setInt(game::kVibrationKey, 0);
    rumble.checkpoint();
    EXPECT_FALSE(fall({10, 0}));
    EXPECT_EQ(Input::lastRumble().frame, -1);
    engine::Preferences::setInt(game::kVibrationKey, 1);
    rumble.checkpoint();
    EXPECT_GE(Input::lastRumble().frame, 0);
}

}  // namespace
