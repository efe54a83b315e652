/*
 * Checks how progress is written to the save file and read back, and what happens when that file
 * was changed, damaged or cannot be read or written. A save stamps the record with a hash of its
 * own text taken with the stamp empty. A load recomputes the hash from the parsed values and falls
 * back to the initial record when the two differ or a value has the wrong type or range.
 * `SaveData::Instance` is shared by all of this, so `startGame` replaces it before loading. Hooks
 * on the data folder simulate disk errors and have to be cleared again.
 */
#include "game/state/ZLT_SaveLoad.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>

#include "engine/core/DataFolder.h"
#include "engine/core/Log.h"
#include "engine/core/Sha256.h"
#include "game/state/SaveData.h"
#include "tests/support/TempDataDir.h"

using namespace engine;
using game::PlayerSaveableAttributes;
using game::SaveData;
using game::ZLT_SaveLoad;
using testsupport::TempDataDir;

namespace {

constexpr const char* kFile = "SavedGame.json";
constexpr const char* kResetWarning = "Save file modification detected, Resetting your progress !";

struct SaveLoadTest : ::testing::Test {
    TempDataDir dir;
    std::string path() const { return dir.file(kFile).string(); }
    std::string text() const { return dir.get(kFile); }
    nlohmann::json json() const { return nlohmann::json::parse(text()); }

    // A run's start-up: fresh record, load.
    void startGame() {
        // The fresh record has to come first: members absent from the file keep the values the
        // record already has, so an old record would let earlier progress show through.
        SaveData::Instance = std::make_unique<SaveData>();
        ZLT_SaveLoad::LoadProgress();
    }
    // A save far from the initial record, so any reset shows in every field.
    void writeProgress() {
        SaveData::Instance = std::make_unique<SaveData>();
        SaveData& d = *SaveData::Instance;
        d.Level = 7;
        d.Coins = 1250;
        d.players = {{"Sport", false}, {"Dirt", true}};
        d.volume = 0.75f;
        d.buttonPress = 0.3f;
        d.controlSelect = 1;
        d.rateUs = 1;
        ASSERT_TRUE(ZLT_SaveLoad::SaveProgress());
    }
    // Must hold the same values as `writeProgress`, in the constructor's order; the restart and
    // layout tests compare against it.
    static SaveData progress() {
        SaveData d(7, 1250, {{"Sport", false}, {"Dirt", true}}, 0.75f, 0.3f, 1, 1);
        return d;
    }
    // A loaded record carries the stamp from its file while the expected ones are built without,
    // so clearing it lets the rest be compared by value.
    static SaveData withoutStamp(SaveData d) {
        d.hashOfSaveData.clear();
        return d;
    }
};

// The stamp is the hash of the file's own text with the stamp's value emptied.
std::string stampOf(const std::string& fileText) {
    // The pattern expects the game's own layout, with one space after the colon and lower-case hex
    // digits. On a file laid out differently nothing would be replaced and the hash would cover
    // the stamp itself.
    static const std::regex stamp("\"hashOfSaveData\": \"[0-9a-f]*\"");
    return sha256Hex(std::regex_replace(fileText, stamp, "\"hashOfSaveData\": \"\""));
}

TEST_F(SaveLoadTest, FirstRunWritesTheInitialRecordExactly) {
    LogCapture log;
    startGame();
    EXPECT_EQ(log.count(LogLevel::Info, "New Game Creation Successful --> " + path()), 1);
    EXPECT_EQ(log.lines().size(), 1u);

    // The float 0.4 is written as 0.4 and not with the digits of its exact binary value. The hash
    // is taken over this very text, so a change in indentation, member order or number format
    // changes the stamp, and saves made before it would be reset.
    const std::string expectedWithoutStamp =
        "{\n"
        "    \"Level\": 1,\n"
        "    \"Coins\": 0,\n"
        "    \"players\": [],\n"
        "    \"hashOfSaveData\": \"\",\n"
        "    \"volume\": 0.4,\n"
        "    \"buttonPress\": 1,\n"
        "    \"controlSelect\": 0,\n"
        "    \"rateUs\": 0\n"
        "}";
    const std::string stamp = sha256Hex(expectedWithoutStamp);
    std::string expected = expectedWithoutStamp;
    // The first pair of adjacent quotes is the empty stamp, because this record has no players and
    // so no other string value.
    expected.replace(expected.find("\"\""), 2, "\"" + stamp + "\"");
    EXPECT_EQ(text(), expected);
    EXPECT_TRUE(std::regex_match(stamp, std::regex("[0-9a-f]{64}")));
    EXPECT_EQ(SaveData::Instance->hashOfSaveData, stamp);
}

TEST_F(SaveLoadTest, PlayersAreWrittenInOrderWithNameThenLocked) {
    writeProgress();
    const std::string t = text();
    EXPECT_NE(t.find("    \"players\": [\n"
                     "        {\n"
                     "            \"Name\": \"Sport\",\n"
                     "            \"Locked\": false\n"
                     "        },\n"
                     "        {\n"
                     "            \"Name\": \"Dirt\",\n"
                     "            \"Locked\": true\n"
                     "        }\n"
                     "    ],\n"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("\"volume\": 0.75,\n    \"buttonPress\": 0.3,\n"), std::string::npos) << t;
}

TEST_F(SaveLoadTest, ProgressSurvivesARestart) {
    writeProgress();
    LogCapture log;
    startGame();
    EXPECT_EQ(withoutStamp(*SaveData::Instance), progress());
    EXPECT_EQ(log.count(LogLevel::Info, "Game Load Successful --> " + path()), 1);
    EXPECT_EQ(log.count(kResetWarning), 0);
}

TEST_F(SaveLoadTest, TheStampIsTheHashOfTheFileWithItsOwnValueEmptied) {
    writeProgress();
    EXPECT_EQ(json()["hashOfSaveData"], stampOf(text()));
    // `SaveObjectJSON` gives the text with the stamp empty, so hashing it equals hashing the file
    // with its stamp blanked.
    EXPECT_EQ(ZLT_SaveLoad::HashGenerator(ZLT_SaveLoad::SaveObjectJSON()), stampOf(text()));
    EXPECT_EQ(ZLT_SaveLoad::SaveObjectCreator().hashOfSaveData, "");
}

TEST_F(SaveLoadTest, SavingTwiceWithoutAChangeWritesTheSameStamp) {
    writeProgress();
    const std::string first = text();
    ASSERT_TRUE(ZLT_SaveLoad::SaveProgress());
    // This holds because the stamp is left out of its own hash; if the old stamp were included,
    // one save would alter the next.
    EXPECT_EQ(text(), first);
    SaveData::Instance->Coins += 1;
    ASSERT_TRUE(ZLT_SaveLoad::SaveProgress());
    EXPECT_NE(json()["hashOfSaveData"], nlohmann::json::parse(first)["hashOfSaveData"]);
}

// A save of exactly what the file holds (a new game's first save followed by its controls' set-up,
// a scene re-applying a setting) is not synced to disk again; any change to the record, or to the
// file behind the game's back, is.
TEST_F(SaveLoadTest, ARewriteOfWhatTheFileHoldsIsSkippedUntilTheRecordOrTheFileChanges) {
    int writes = 0;
    // The hook is told of the steps of a write. Counting the Open step counts each write once, and
    // returning false lets the write go on.
    setDataWriteFailureHook([&](DataWriteStep s) {
        writes += s == DataWriteStep::Open;
        return false;
    });
    struct Case {
        const char* what;
        std::function<void()> before;  // what happens between two saves
        int written;                   // by the second save
    };
    const Case cases[] = {
        {"nothing", [] {}, 0},
        {"a new value", [] { SaveData::Instance->Coins += 10; }, 1},
        {"the file removed", [&] { std::filesystem::remove(path()); }, 1},
        {"the file rewritten by hand",
         [&] {
             const std::string kept = text();
             std::filesystem::remove(path());
             dir.put(kFile, kept);
             // The content stays the same and the modification time moves, by 5 s so that a coarse
             // file clock cannot hide it. Identical text is thus not enough for a save to be
             // skipped: the file must also look untouched since the game last handled it.
             std::filesystem::last_write_time(path(), std::filesystem::last_write_time(path()) + std::chrono::seconds(5));
         },
         1},
        {"another data folder", [] { setDataDir(engine::dataDir() / "other"); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the test's own folder and returns to it, so that a pass begins as a new game
        // whatever the case before it did to the file or the data folder.
        std::filesystem::remove(path());
        setDataDir(dir.path());
        writes = 0;
        startGame();  // a new game: its first save
        ASSERT_EQ(writes, 1);
        ASSERT_TRUE(ZLT_SaveLoad::SaveProgress());
        EXPECT_EQ(writes, 1) << "the same record again";
        c.before();
        writes = 0;
        ASSERT_TRUE(ZLT_SaveLoad::SaveProgress());
        EXPECT_EQ(writes, c.written);
        // For the last case this looks in the new folder, where a skipped write would have left no
        // save.
        EXPECT_TRUE(std::filesystem::exists(engine::dataDir() / kFile));
    }
    // A save loaded intact is known too: the first save of an unchanged record writes nothing.
    setDataDir(dir.path());
    startGame();
    writes = 0;
    ASSERT_TRUE(ZLT_SaveLoad::SaveProgress());
    EXPECT_EQ(writes, 0);
    // The hook refers to the local `writes`, so it must be gone before this test returns.
    setDataWriteFailureHook({});
}

TEST_F(SaveLoadTest, AHandEditedValueResetsEveryFieldAndRewritesTheFile) {
    // 0.75000006 reads as the next float above 0.75, so even the smallest step is noticed.
    // Removing Coins counts as a change as well: the member falls back to 0 while the stamp was
    // made with 1250.
    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> edit;
    } cases[] = {
        {"coins", [](nlohmann::json& j) { j["Coins"] = 999999; }},
        {"level", [](nlohmann::json& j) { j["Level"] = 30; }},
        {"a bike unlocked", [](nlohmann::json& j) { j["players"][1]["Locked"] = false; }},
        {"volume by one ulp", [](nlohmann::json& j) { j["volume"] = 0.75000006; }},
        {"stamp", [](nlohmann::json& j) { j["hashOfSaveData"] = std::string(64, 'a'); }},
        {"a member whose value differed removed", [](nlohmann::json& j) { j.erase("Coins"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeProgress();
        nlohmann::json j = json();
        c.edit(j);
        // `dump` sorts the members by name, so the order in the file differs from the game's as
        // well. The layout test below shows that this alone keeps the progress, so the reset comes
        // from the edited value.
        dir.put(kFile, j.dump(4));
        LogCapture log;
        startGame();
        EXPECT_EQ(withoutStamp(*SaveData::Instance), SaveData());
        EXPECT_EQ(log.count(LogLevel::Warning, kResetWarning), 1);
        EXPECT_EQ(log.count(LogLevel::Info, "Game Load Successful --> " + path()), 1);
        EXPECT_EQ(json()["Coins"], 0);
        EXPECT_EQ(json()["Level"], 1);
        EXPECT_EQ(json()["hashOfSaveData"], stampOf(text()));
    }
}

// The stamp is checked against the record rebuilt from the parsed values, not against the raw
// text, so spacing, member order and unknown members make no difference.
TEST_F(SaveLoadTest, LayoutChangesAndMissingOrUnknownMembersWithInitialValuesKeepProgress) {
    struct Case {
        const char* what;
        std::function<std::string(nlohmann::json)> rewrite;
    } cases[] = {
        {"one line", [](nlohmann::json j) { return j.dump(); }},
        {"two spaces", [](nlohmann::json j) { return j.dump(2); }},
        {"tabs and a trailing newline", [](nlohmann::json j) { return j.dump(1, '\t') + "\n"; }},
        {"an unknown member",
         [](nlohmann::json j) {
             j["extra"] = {1, 2};
             return j.dump(4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeProgress();
        dir.put(kFile, c.rewrite(json()));
        LogCapture log;
        startGame();
        EXPECT_EQ(withoutStamp(*SaveData::Instance), progress());
        EXPECT_EQ(log.count(kResetWarning), 0);
    }

    // Members missing from the file keep their initial values: fine when that was the value.
    SaveData::Instance = std::make_unique<SaveData>();
    SaveData::Instance->Coins = 40;
    ASSERT_TRUE(ZLT_SaveLoad::SaveProgress());
    nlohmann::json j = json();
    // Coins is the one value that differs from the initial record, so it has to stay. The erased
    // members fall back to what they held when the stamp was made.
    for (const char* member : {"Level", "players", "volume", "buttonPress", "controlSelect", "rateUs"}) j.erase(member);
    dir.put(kFile, j.dump(4));
    LogCapture log;
    startGame();
    EXPECT_EQ(SaveData::Instance->Coins, 40);
    EXPECT_EQ(log.count(kResetWarning), 0);
}

struct BrokenCase {
    const char* what;
    std::function<void(TempDataDir&)> make;
};

// GoogleTest prints a parameter through this overload; without it a failure would show the
// struct's raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.what; }

class BrokenSaveTest : public SaveLoadTest, public ::testing::WithParamInterface<BrokenCase> {};

// A file whose stamp would match if its values were read leniently: only the types are wrong.
std::string stamped(std::function<void(nlohmann::json&)> edit) {
    // The save is made to obtain a valid stamp for the initial record and leaves its file behind;
    // the caller's `put` runs after this returns and replaces it. The edit follows the stamping,
    // so a Coins value of 4294967296, which is 2^32 and would narrow to 0 in 32 bits, would match
    // the stamp if it were read leniently.
    SaveData::Instance = std::make_unique<SaveData>();
    ZLT_SaveLoad::SaveProgress();
    nlohmann::json j = nlohmann::json::parse(game::ZLT_SaveLoad::SaveObjectJSON());
    j["hashOfSaveData"] = SaveData::Instance->hashOfSaveData;
    edit(j);
    return j.dump(4);
}

TEST_P(BrokenSaveTest, ResetsCleanlyWithTheWarningAndNeverCrashes) {
    writeProgress();
    GetParam().make(dir);
    LogCapture log;
    startGame();
    EXPECT_EQ(withoutStamp(*SaveData::Instance), SaveData());
    EXPECT_EQ(log.count(LogLevel::Warning, kResetWarning), 1);
    EXPECT_EQ(log.count(LogLevel::Info, "Game Load Successful --> " + path()), 1);
    if (std::filesystem::is_directory(dir.file(kFile))) {
        // Nothing may be deleted in its place: the save cannot be written, which is an error.
        int errors = 0;
        for (const LogLine& l : log.lines()) errors += l.level == LogLevel::Error;
        EXPECT_GE(errors, 1);
        return;
    }
    // The rewritten file is whole and loads cleanly on the next start.
    EXPECT_EQ(json()["hashOfSaveData"], stampOf(text()));
    LogCapture again;
    startGame();
    EXPECT_EQ(again.count(kResetWarning), 0);
}

// The 2 MB case is the valid initial save plus 2,097,152 spaces, so nothing but its size can be
// the reason for the reset. The nesting case opens 500,000 arrays, enough to exhaust the stack of
// a parser that calls itself for each level. The bytes 0xff and 0xfe do not occur in UTF-8 text.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenSaveTest,
    ::testing::Values(
        BrokenCase{"bad JSON", [](TempDataDir& d) { d.put(kFile, "{\"Level\": 3, \"Coins\": "); }},
        BrokenCase{"empty file", [](TempDataDir& d) { d.put(kFile, ""); }},
        BrokenCase{"an array", [](TempDataDir& d) { d.put(kFile, "[1, 2, 3]"); }},
        BrokenCase{"null", [](TempDataDir& d) { d.put(kFile, "null"); }},
        BrokenCase{
            "not UTF-8",
            [](TempDataDir& d) { d.put(kFile, stamped([](nlohmann::json&) {}).replace(1, 0, "\"\xff\xfe\": 1,")); }},
        BrokenCase{"Level as text",
                   [](TempDataDir& d) { d.put(kFile, stamped([](nlohmann::json& j) { j["Level"] = "1"; })); }},
        BrokenCase{"Coins as a fraction",
                   [](TempDataDir& d) { d.put(kFile, stamped([](nlohmann::json& j) { j["Coins"] = 0.5; })); }},
        BrokenCase{"Coins beyond int",
                   [](TempDataDir& d) { d.put(kFile, stamped([](nlohmann::json& j) { j["Coins"] = 4294967296LL; })); }},
        BrokenCase{"players as an object",
                   [](TempDataDir& d) {
                       d.put(kFile, stamped([](nlohmann::json& j) { j["players"] = nlohmann::json::object(); }));
                   }},
        BrokenCase{"players null",
                   [](TempDataDir& d) { d.put(kFile, stamped([](nlohmann::json& j) { j["players"] = nullptr; })); }},
        BrokenCase{"a player as a number",
                   [](TempDataDir& d) { d.put(kFile, stamped([](nlohmann::json& j) { j["players"] = {1}; })); }},
        BrokenCase{"Locked as text",
                   [](TempDataDir& d) {
                       d.put(kFile, stamped([](nlohmann::json& j) {
                                 j["players"] = {{{"Name", "A"}, {"Locked", "yes"}}};
                             }));
                   }},
        BrokenCase{"stamp as a number",
                   [](TempDataDir& d) { d.put(kFile, stamped([](nlohmann::json& j) { j["hashOfSaveData"] = 5; })); }},
        BrokenCase{"volume as text",
                   [](TempDataDir& d) { d.put(kFile, stamped([](nlohmann::json& j) { j["volume"] = "0.4"; })); }},
        BrokenCase{"2 MB file",
                   [](TempDataDir& d) { d.put(kFile, stamped([](nlohmann::json&) {}) + std::string(2 << 20, ' ')); }},
        BrokenCase{"deep nesting",
                   [](TempDataDir& d) { d.put(kFile, std::string(500000, '[') + std::string(500000, ']')); }},
        BrokenCase{"a folder in its place", [](TempDataDir& d) {
                       // `writeProgress` has left a file under this name, which must go before a
                       // folder can take its place. The file put inside keeps the folder from
                       // being empty, so a plain remove would not clear it away.
                       std::filesystem::remove(d.file(kFile));
                       std::filesystem::create_directory(d.file(kFile));
                       d.put("SavedGame.json/inside", "keep me");
                   }}));

TEST_F(SaveLoadTest, TheTypeTableItselfAcceptsTheStampedInitialFile) {
    // Guards the table above: without a type change, the same construction loads cleanly.
    dir.put(kFile, stamped([](nlohmann::json&) {}));
    LogCapture log;
    startGame();
    EXPECT_EQ(log.count(kResetWarning), 0);
}

TEST_F(SaveLoadTest, AFailedWriteKeepsTheOldFileAndTheProgressInMemory) {
    writeProgress();
    const std::string before = text();
    for (DataWriteStep step : {DataWriteStep::Write, DataWriteStep::Sync, DataWriteStep::Rename}) {
        // The failure is forced in turn at the write, the sync and the rename. The old file has to
        // stay whole after each, so the new text must not go into it directly but into a temporary
        // that is renamed over it at the end.
        setDataWriteFailureHook([step](DataWriteStep s) { return s == step; });
        // The value has to differ from the 1250 in the file, otherwise the save would be skipped
        // as unchanged and report success.
        SaveData::Instance->Coins = 5000;
        LogCapture log;
        EXPECT_FALSE(ZLT_SaveLoad::SaveProgress());
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
        EXPECT_EQ(text(), before);
        EXPECT_EQ(dir.entryCount(), 1) << "no temporary left behind";
        EXPECT_EQ(SaveData::Instance->Coins, 5000);
    }
    setDataWriteFailureHook({});
    ASSERT_TRUE(ZLT_SaveLoad::SaveProgress());
    startGame();
    EXPECT_EQ(SaveData::Instance->Coins, 5000);
}

TEST_F(SaveLoadTest, DeleteThenLoadIsTheMainMenuReset) {
    writeProgress();
    // The record is dropped before the delete, which therefore has to work without one. The load
    // afterwards takes the new-game path because the file is absent.
    SaveData::Instance.reset();
    ZLT_SaveLoad::DeleteProgress();
    EXPECT_FALSE(std::filesystem::exists(dir.file(kFile)));
    ZLT_SaveLoad::DeleteProgress();  // nothing to delete is fine
    LogCapture log;
    startGame();
    EXPECT_EQ(log.count("New Game Creation Successful --> " + path()), 1);
    EXPECT_EQ(json()["Coins"], 0);
}

TEST_F(SaveLoadTest, SavingWithNoRecordLoadedNeverOverwritesTheFile) {
    writeProgress();
    const std::string before = text();
    SaveData::Instance.reset();
    LogCapture log;
    // With no record there is no progress to write; the save is refused with one log line, and the
    // file keeps what it had.
    EXPECT_FALSE(ZLT_SaveLoad::SaveProgress());
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(text(), before);
}

TEST_F(SaveLoadTest, NamesWithQuotesAndNonAsciiRoundTrip) {
    // Quotes, backslashes and non-ASCII letters have to give the same text when they are written,
    // parsed and hashed again; any difference would show up as a reset. The empty name must come
    // back as a player too.
    SaveData::Instance = std::make_unique<SaveData>();
    SaveData::Instance->players = {{"Kawa \"Ninja\" \\ 250", true}, {"Ducati Scrambler — ÿ", false}, {"", true}};
    ASSERT_TRUE(ZLT_SaveLoad::SaveProgress());
    SaveData written = withoutStamp(*SaveData::Instance);
    LogCapture log;
    startGame();
    EXPECT_EQ(log.count(kResetWarning), 0);
    EXPECT_EQ(withoutStamp(*SaveData::Instance), written);
}

}  // namespace

namespace {

// A save written by hand in the file's layout, stamped with an outside SHA-256 tool.
std::string handWritten(int coins) {
    return "{\n    \"Level\": 4,\n    \"Coins\": " + std::to_string(coins) +
           ",\n    \"players\": [],\n"
           "    \"hashOfSaveData\": \"5a3cc252cc1443bf2e69de0d3e03cb2054ba78d12be06c59f135513b35a9c21d\",\n"
           "    \"volume\": 0.4,\n    \"buttonPress\": 1,\n    \"controlSelect\": 0,\n    \"rateUs\": 0\n}";
}

// The stamp in the text is a constant made for 500 coins, so 99999 under the same stamp does not
// match. The first load also pins the layout, the number format and the hash: a change to one of
// them would turn existing saves into resets.
TEST_F(SaveLoadTest, AStampMadeOutsideTheGameIsAcceptedAndATamperedCopyIsNot) {
    dir.put(kFile, handWritten(500));
    LogCapture log;
    startGame();
    EXPECT_EQ(SaveData::Instance->Level, 4);
    EXPECT_EQ(SaveData::Instance->Coins, 500);
    EXPECT_EQ(text(), handWritten(500)) << "loading does not rewrite an intact file";

    dir.put(kFile, handWritten(99999));
    startGame();
    EXPECT_EQ(SaveData::Instance->Coins, 0);
    EXPECT_EQ(SaveData::Instance->Level, 1);
    EXPECT_EQ(log.count(LogLevel::Warning, kResetWarning), 1);
}

}  // namespace

namespace {

// A hand-made save whose stamp was recomputed: the values are what the file says.
void forge(std::function<void(SaveData&)> edit) {
    // `SaveProgress` stamps whatever the record holds without checking ranges, so the file passes
    // the hash and it is left to the load to refuse the value.
    SaveData::Instance = std::make_unique<SaveData>();
    edit(*SaveData::Instance);
    ASSERT_TRUE(ZLT_SaveLoad::SaveProgress());
}

}  // namespace

TEST_F(SaveLoadTest, AStampedSaveWithValuesOutOfRangeIsReset) {
    struct Case {
        const char* what;
        std::function<void(SaveData&)> edit;
    } cases[] = {
        {"negative coins", [](SaveData& d) { d.Coins = -1; }},
        {"Level below 1", [](SaveData& d) { d.Level = -7; }},
        {"Level INT_MAX", [](SaveData& d) { d.Level = INT_MAX; }},
        {"controlSelect 99", [](SaveData& d) { d.controlSelect = 99; }},
        {"rateUs 2", [](SaveData& d) { d.rateUs = 2; }},
        {"volume -1", [](SaveData& d) { d.volume = -1; }},
        {"buttonPress 3.4e38", [](SaveData& d) { d.buttonPress = 3.4e38f; }},
        {"12,000 players",
         [](SaveData& d) {
             d.players.assign(12000, {"Sport", false});
         }},
    };
    for (const Case& c : cases) {
        forge(c.edit);
        LogCapture log;
        startGame();
        EXPECT_EQ(withoutStamp(*SaveData::Instance), SaveData()) << c.what;
        EXPECT_EQ(log.count(LogLevel::Warning, kResetWarning), 1) << c.what;
    }
    // The edges themselves are a player's real progress.
    forge([](SaveData& d) {
        // `INT_MAX` is allowed for Coins but not for Level, which ends at `kMaxLevel`. The limits
        // belong to the range, so these values load without a reset.
        d.Coins = INT_MAX;
        d.Level = SaveData::kMaxLevel;
        d.volume = 0;
        d.buttonPress = 1;
    });
    LogCapture log;
    startGame();
    EXPECT_EQ(log.count(kResetWarning), 0);
    EXPECT_EQ(SaveData::Instance->Coins, INT_MAX);
}

// The result is held between 0 and `INT_MAX`: 100 - 150 gives 0, and `INT_MAX` - 5 plus twice
// `INT_MAX` gives `INT_MAX`. The amount alone can exceed an int, so the sum has to be formed in 64
// bits before it is limited.
TEST_F(SaveLoadTest, CoinsSaturateInsteadOfWrapping) {
    struct Case {
        int balance;
        int64_t amount;
        int expected;
    } cases[] = {{100, 50, 150}, {INT_MAX, 1, INT_MAX},        {INT_MAX - 5, 2 * int64_t{INT_MAX}, INT_MAX},
                 {100, -150, 0}, {0, INT64_C(-4294967296), 0}, {5, -5, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(SaveData::CoinsAfter(c.balance, c.amount), c.expected) << c.balance << " + " << c.amount;
}

TEST_F(SaveLoadTest, ASaveThatCannotBeReadIsLeftAloneAndTheRunPlaysOnInMemory) {
    for (int err : {EACCES, EIO}) {
        writeProgress();
        const std::string before = text();
        // The hook returns an errno value to make reading the save fail, and 0 to let other files
        // through.
        setDataReadFailureHook([err](std::string_view name) { return name == kFile ? err : 0; });
        LogCapture log;
        startGame();
        EXPECT_EQ(log.count(kResetWarning), 0) << "an I/O error is not a modification";
        EXPECT_EQ(log.count(LogLevel::Warning, "Save file could not be read --> " + path() +
                                                   ": open: " + std::strerror(err) + "; playing on without saving"),
                  1);
        // Progress made in this run stays in memory and is never written over the player's file.
        SaveData::Instance->Coins = 99;
        // After a failed read saving stays refused, whatever the record holds. The two refusals
        // add no log line of their own, so the load's warning remains the only one.
        EXPECT_FALSE(ZLT_SaveLoad::SaveProgress());
        EXPECT_FALSE(ZLT_SaveLoad::SaveProgress());
        EXPECT_EQ(log.lines().size(), 1u) << "said once";
        EXPECT_EQ(text(), before);
        // Once the file can be read again, the progress in it is all there.
        setDataReadFailureHook({});
        // This load succeeds and lifts the refusal, which `writeProgress` needs in the next pass
        // because it requires its save to succeed.
        startGame();
        EXPECT_EQ(withoutStamp(*SaveData::Instance), progress());
    }
}

TEST_F(SaveLoadTest, TemporariesOfAnInterruptedSaveAreRemovedAtLoad) {
    writeProgress();
    // A kill during a save leaves ".SavedGame.json.tmp-PID-N"; a process id that cannot be live
    // stands for the killed game. A running writer's temporary and other files stay.
    const std::string stale = ".SavedGame.json.tmp-2147483646-3";
    const std::string live = ".SavedGame.json.tmp-1-0";  // pid 1 always runs
    dir.put(stale, "{\"Level\": 3");
    dir.put(live, "{");
    // This process id is dead as well, but the temporary belongs to another file: the clean-up
    // goes by the save's own name and leaves it in place.
    dir.put(".prefs.json.tmp-2147483646-1", "{");
    startGame();
    EXPECT_FALSE(std::filesystem::exists(dir.file(stale)));
    EXPECT_TRUE(std::filesystem::exists(dir.file(live)));
    EXPECT_TRUE(std::filesystem::exists(dir.file(".prefs.json.tmp-2147483646-1")));
    EXPECT_EQ(withoutStamp(*SaveData::Instance), progress());
}
