/*
 * Checks that window settings survive a save and a reload, that a damaged preferences file costs
 * only the broken values, and that a window is fitted to a desktop of a given size. The two file
 * tests work in a temporary data folder and call Preferences::reload() before
 * WindowSettings::load(), so the values come from the file and not from memory. The fitting test
 * calls fittedTo on values set by hand.
 */
#include "engine/render/WindowSettings.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "tests/support/TempDataDir.h"

namespace engine::test {
namespace {

TEST(WindowSettingsTest, SavedSettingsComeBackAfterARestart) {
    testsupport::TempDataDir dir;
    WindowSettings s;
    s.width = 1600;
    s.height = 900;
    s.x = 40;
    s.y = 30;
    s.fullscreen = true;
    s.vsync = false;
    s.fpsCap = 30;
    s.uiScale = 1.25f;
    s.save();
    Preferences::reload();  // as a new process would read the file
    const WindowSettings back = WindowSettings::load();
    EXPECT_EQ(back.width, 1600);
    EXPECT_EQ(back.height, 900);
    EXPECT_EQ(back.x, 40);
    EXPECT_EQ(back.y, 30);
    EXPECT_TRUE(back.fullscreen);
    EXPECT_FALSE(back.vsync);
    EXPECT_EQ(back.fpsCap, 30);
    EXPECT_FLOAT_EQ(back.uiScale, 1.25f);
}

TEST(WindowSettingsTest, BrokenValuesFallBackOneByOneWithAWarning) {
    testsupport::TempDataDir dir;
    // The x coordinate comes without a y, so the corner is dropped as a whole; this raises no
    // warning of its own and is not among the five counted below.
    dir.put(std::string(Preferences::kFileName),
            R"({"settings.version": 7, "window.width": "wide", "window.height": 800, "window.x": 10,
                "window.fullscreen": 3, "display.vsync": 0, "display.fpsCap": 45, "display.uiScale": 9.5})");
    Preferences::reload();
    LogCapture log;
    const WindowSettings s = WindowSettings::load();
    const WindowSettings defaults;
    EXPECT_EQ(s.width, defaults.width) << "not a number";
    EXPECT_EQ(s.height, 800) << "kept";
    EXPECT_FALSE(s.x.has_value()) << "a corner needs both coordinates";
    EXPECT_EQ(s.fullscreen, defaults.fullscreen);
    EXPECT_FALSE(s.vsync) << "kept";
    EXPECT_EQ(s.fpsCap, defaults.fpsCap);
    EXPECT_FLOAT_EQ(s.uiScale, defaults.uiScale);
    int warnings = 0;
    for (const LogLine& l : log.lines()) warnings += l.level == LogLevel::Warning;
    EXPECT_EQ(warnings, 5) << "newer version, width, fullscreen, fps cap, UI scale";
}

TEST(WindowSettingsTest, AWindowIsFittedToTheDesktop) {
    struct Case {
        const char* what;
        int width, height;
        std::optional<int> x, y;
        int fitWidth, fitHeight;
        bool keepsCorner;
    };
    // At x = 1900 only 20 of the 1920 columns still show the window, and at -1250 only 1280 - 1250
    // = 30, so the corner is dropped; at -1000 there are 280 left and it stays. A bad width also
    // replaces a good height: -5 by 600 becomes 1280 by 720.
    const Case cases[] = {
        {"fits as it is", 1280, 720, 100, 80, 1280, 720, true},
        {"larger than the desktop", 4000, 3000, 0, 0, 1920, 1040, true},
        {"zero", 0, 0, std::nullopt, std::nullopt, 1280, 720, false},
        {"negative", -5, 600, std::nullopt, std::nullopt, 1280, 720, false},
        {"title bar above the desktop", 1280, 720, 100, -50, 1280, 720, false},
        {"off to the right", 1280, 720, 1900, 100, 1280, 720, false},
        {"off to the left", 1280, 720, -1250, 100, 1280, 720, false},
        {"mostly off to the left, title bar still grabbable", 1280, 720, -1000, 100, 1280, 720, true},
    };
    for (const Case& c : cases) {
        WindowSettings s;
        s.width = c.width;
        s.height = c.height;
        s.x = c.x;
        s.y = c.y;
        const WindowSettings fit = s.fittedTo(1920, 1040);
        EXPECT_EQ(fit.width, c.fitWidth) << c.what;
        EXPECT_EQ(fit.height, c.fitHeight) << c.what;
        EXPECT_EQ(fit.x.has_value(), c.keepsCorner && c.x.has_value()) << c.what;
    }
}

}  // namespace
}  // namespace engine::test
