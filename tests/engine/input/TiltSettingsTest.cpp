/*
 * Checks that tilt settings are read from the preferences file, that each unusable value logs one
 * warning and falls back to its own default, and that saved settings can be loaded again.
 * Preferences must be reloaded after the file is put in place, or load would not see the new
 * contents.
 */
#include "engine/input/TiltSettings.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "tests/support/TempDataDir.h"

namespace engine::test {
namespace {

TEST(TiltSettingsTest, StoredValuesComeBackAndBrokenOnesWarnAndKeepTheirDefault) {
    struct Case {
        const char* file;
        float sensitivity;
        bool invert;
        int warnings;
    };
    const Case cases[] = {
        {R"({})", 1.0f, false, 0},
        {R"({"tilt.sensitivity": 1.5, "tilt.invert": 1})", 1.5f, true, 0},
        {R"({"tilt.sensitivity": 2, "tilt.invert": 0})", 2.0f, false, 0},  // written by hand as a whole number
        {R"({"tilt.sensitivity": 40.0, "tilt.invert": 1})", 1.0f, true, 1},
        {R"({"tilt.sensitivity": "fast", "tilt.invert": 2})", 1.0f, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testsupport::TempDataDir dir;
        dir.put(std::string(Preferences::kFileName), c.file);
        Preferences::reload();
        LogCapture log;
        const TiltSettings t = TiltSettings::load();
        EXPECT_FLOAT_EQ(t.sensitivity, c.sensitivity);
        EXPECT_EQ(t.invert, c.invert);
        EXPECT_EQ(static_cast<int>(log.lines().size()), c.warnings);
    }
    testsupport::TempDataDir dir;
    TiltSettings{0.75f, true}.save();
    // Reloading between save and load makes the values come from what was stored.
    Preferences::reload();
    EXPECT_FLOAT_EQ(TiltSettings::load().sensitivity, 0.75f);
    EXPECT_TRUE(TiltSettings::load().invert);
}

}  // namespace
}  // namespace engine::test
