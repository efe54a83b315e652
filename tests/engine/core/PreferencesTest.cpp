/*
 * Checks the preference store against the file behind it in the data folder. Each test starts with
 * a TempDataDir, which gives it an empty store; values are then set through Preferences and read
 * back from memory, from the raw file, or after reload(), which drops the memory and loads the
 * file again. Tests with a prepared file must put it in place before the first access, because
 * that access loads it.
 */
#include "engine/core/Preferences.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/DataFolder.h"
#include "engine/core/Log.h"
#include "tests/support/TempDataDir.h"

using namespace engine;
using testsupport::TempDataDir;

namespace {

struct PreferencesTest : ::testing::Test {
    TempDataDir dir;  // a fresh folder also makes the store reload
    // Reads the raw text past the store, so it shows what has reached the disk.
    std::string file() const { return dir.get(std::string(Preferences::kFileName)); }
};

TEST_F(PreferencesTest, DefaultsForMissingKeysAndForOtherTypes) {
    EXPECT_EQ(Preferences::getInt("IsFirsttime"), 0);
    EXPECT_EQ(Preferences::getInt("IsFirsttime", 7), 7);
    EXPECT_EQ(Preferences::getFloat("f", 0.5f), 0.5f);
    EXPECT_EQ(Preferences::getString("s", "none"), "none");
    EXPECT_FALSE(Preferences::hasKey("IsFirsttime"));

    Preferences::setInt("n", 3);
    // Kinds are not converted: an int read as a float gives the default, not 3.0.
    EXPECT_EQ(Preferences::getFloat("n", -1.0f), -1.0f);
    EXPECT_EQ(Preferences::getString("n", "d"), "d");
    Preferences::setString("n", "text");  // a key changes type when set with another
    EXPECT_EQ(Preferences::getInt("n", 9), 9);
    EXPECT_EQ(Preferences::getString("n"), "text");
}

TEST_F(PreferencesTest, EveryChangeIsOnDiskAndSurvivesAReload) {
    Preferences::setInt("IsFirsttime", 1);
    EXPECT_EQ(nlohmann::json::parse(file())["IsFirsttime"], 1);
    Preferences::setFloat("volume", 0.4f);
    Preferences::setFloat("whole", 1.0f);
    Preferences::setString("name", "Zoë \"quoted\"");
    EXPECT_NE(file().find("0.4"), std::string::npos);
    // Widened to a double, 0.4f would print as 0.4000000059604645.
    EXPECT_EQ(file().find("0.4000"), std::string::npos) << "floats are written as their shortest text";

    Preferences::reload();
    EXPECT_EQ(Preferences::getInt("IsFirsttime"), 1);
    EXPECT_EQ(Preferences::getFloat("volume"), 0.4f);
    // Written as plain 1 it would load as an int, and getFloat would then return the default, here
    // -1.
    EXPECT_EQ(Preferences::getFloat("whole", -1.0f), 1.0f) << "1.0f must stay a float, not become an int";
    EXPECT_EQ(Preferences::getString("name"), "Zoë \"quoted\"");

    Preferences::deleteKey("IsFirsttime");
    Preferences::reload();
    EXPECT_FALSE(Preferences::hasKey("IsFirsttime"));
    EXPECT_TRUE(Preferences::hasKey("volume"));
    Preferences::deleteAll();
    Preferences::reload();
    EXPECT_FALSE(Preferences::hasKey("volume"));
}

TEST_F(PreferencesTest, ANewDataFolderIsANewStore) {
    Preferences::setInt("a", 1);
    {
        TempDataDir other;
        EXPECT_FALSE(Preferences::hasKey("a"));
        Preferences::setInt("a", 2);
    }
    // Going back to the first folder loads its own file again; the 2 went to the other one.
    setDataDir(dir.path());
    EXPECT_EQ(Preferences::getInt("a"), 1);
}

class BrokenPreferencesTest : public ::testing::TestWithParam<std::string> {};

TEST_P(BrokenPreferencesTest, IsAWarningAndAnEmptyStoreThenGetsRewritten) {
    TempDataDir dir;
    dir.put(std::string(Preferences::kFileName), GetParam());
    LogCapture log;
    EXPECT_EQ(Preferences::getInt("IsFirsttime", 5), 5);
    int warnings = 0;
    for (const LogLine& l : log.lines()) warnings += l.level == LogLevel::Warning;
    EXPECT_EQ(warnings, 1);
    // Setting a value replaces the unreadable file, so the reload below finds a good one.
    Preferences::setInt("IsFirsttime", 1);
    Preferences::reload();
    EXPECT_EQ(Preferences::getInt("IsFirsttime"), 1);
}

// Covers malformed text, valid JSON that is not an object, bytes that are not UTF-8, and 2 MiB of
// blanks (2 << 20 = 2097152 bytes).
INSTANTIATE_TEST_SUITE_P(Files, BrokenPreferencesTest,
                         ::testing::Values("{ not json", "[1, 2]", "", "\"text\"", "{\"a\": \"\xff\xfe\"}",
                                           std::string(2 << 20, ' ')));

TEST(PreferencesFolderTest, AValueOfAnUnknownKindIsSkippedAndTheRestKept) {
    TempDataDir dir;
    dir.put(std::string(Preferences::kFileName), R"({"a": 1, "b": [1], "c": 2.5, "d": "x", "e": 99999999999})");
    LogCapture log;
    EXPECT_EQ(Preferences::getInt("a"), 1);
    EXPECT_EQ(Preferences::getFloat("c"), 2.5f);
    EXPECT_EQ(Preferences::getString("d"), "x");
    EXPECT_FALSE(Preferences::hasKey("b"));
    EXPECT_FALSE(Preferences::hasKey("e")) << "out of int range";
    // One line for each skipped value, b and e; 99999999999 is above the int maximum of
    // 2147483647.
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST(PreferencesFolderTest, AFailedWriteKeepsTheValueInMemoryAndLogsAnError) {
    TempDataDir dir;
    Preferences::setInt("kept", 1);
    // Failing at the rename leaves the old file untouched, so the disk keeps 1 while memory holds
    // 2.
    setDataWriteFailureHook([](DataWriteStep s) { return s == DataWriteStep::Rename; });
    LogCapture log;
    Preferences::setInt("kept", 2);
    EXPECT_EQ(Preferences::getInt("kept"), 2);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_EQ(nlohmann::json::parse(dir.get(std::string(Preferences::kFileName)))["kept"], 1);
    EXPECT_FALSE(Preferences::save());
    // An empty hook lifts the failure, and save() then writes the value that memory kept.
    setDataWriteFailureHook({});
    EXPECT_TRUE(Preferences::save());
    EXPECT_EQ(nlohmann::json::parse(dir.get(std::string(Preferences::kFileName)))["kept"], 2);
}

}  // namespace
