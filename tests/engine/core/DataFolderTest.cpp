/*
 * Checks how the data folder code treats file names, reads, writes and deletes, and how the data,
 * config and state folders are chosen. Most tests build a TempDataDir, which redirects the data
 * folder to a temporary one, then compare what the engine functions report with what is really on
 * disk. The data folder override, the write failure hook and the environment are process-wide, so
 * tests that change them put them back before they end. Parameterised suites feed tables of cases
 * through one body.
 */
#include "engine/core/DataFolder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TempDataDir.h"

using namespace engine;
namespace fs = std::filesystem;
using testsupport::TempDataDir;

namespace {

struct NameCase {
    std::string name;
    bool accepted;
};

// GoogleTest finds this by argument-dependent lookup when it prints a case. Cutting the name at 40
// characters keeps the 200 and 201 character names from flooding the output.
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.name.substr(0, 40) << '"'; }

class DataFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DataFileNameTest, NamesThatCouldLeaveTheFolderAreRefusedEverywhere) {
    TempDataDir dir;
    const NameCase& c = GetParam();
    // One flag drives every check, so the validator, the path builder and the write have to agree
    // on each name.
    EXPECT_EQ(isValidDataFileName(c.name), c.accepted);
    EXPECT_EQ(dataPath(c.name).has_value(), c.accepted);
    std::string error;
    EXPECT_EQ(writeDataFile(c.name, "x", &error), c.accepted) << error;
    if (c.accepted) {
        EXPECT_EQ(dataPath(c.name)->parent_path(), dir.path());
        EXPECT_TRUE(readDataFile(c.name).ok());
    } else {
        EXPECT_EQ(readDataFile(c.name).status, DataReadResult::Status::Refused);
        EXPECT_FALSE(deleteDataFile(c.name));
        EXPECT_FALSE(dataFileExists(c.name));
        // Counted after the attempted write, so a refused name must not leave even an empty or
        // temporary file in the folder.
        EXPECT_EQ(dir.entryCount(), 0);
    }
}

// The longest accepted name has 200 characters and 201 is refused. Dots inside a name are fine,
// but a leading dot is not. The nul case passes its length, 3 + 1 + 4 = 8, because a string built
// from the bare literal would stop at the nul and become the harmless "nul".
INSTANTIATE_TEST_SUITE_P(Names, DataFileNameTest,
                         ::testing::Values(NameCase{"SavedGame.json", true}, NameCase{"with space-and_dash.txt", true},
                                           NameCase{"dots..inside", true}, NameCase{std::string(200, 'a'), true},
                                           NameCase{"", false}, NameCase{".", false}, NameCase{"..", false},
                                           NameCase{"../escape.txt", false}, NameCase{"/tmp/abs.txt", false},
                                           NameCase{"sub/file.txt", false}, NameCase{"back\\slash", false},
                                           NameCase{".hidden", false}, NameCase{std::string("nul\0byte", 8), false},
                                           NameCase{std::string(201, 'a'), false}));

TEST(DataFolderTest, WholeFileWriteReadDeleteRoundTrip) {
    TempDataDir dir;
    EXPECT_FALSE(dataFileExists("a.json"));
    EXPECT_EQ(readDataFile("a.json").status, DataReadResult::Status::Missing);
    EXPECT_TRUE(deleteDataFile("a.json"));  // deleting nothing is not an error

    ASSERT_TRUE(writeDataFile("a.json", "first"));
    EXPECT_TRUE(dataFileExists("a.json"));
    EXPECT_EQ(readDataFile("a.json").text, "first");
    // The explicit length 7 keeps the embedded nul, which shows that contents are handled as bytes
    // with a length. The text is also written over an existing file, so it must replace "first"
    // completely.
    ASSERT_TRUE(writeDataFile("a.json", std::string("sec\0ond", 7)));
    EXPECT_EQ(readDataFile("a.json").text, std::string("sec\0ond", 7));
    // An empty file is a successful read with empty text, unlike the absent file above, which
    // reports Missing. Callers have to look at the status, not at whether the text is empty.
    ASSERT_TRUE(writeDataFile("a.json", ""));
    DataReadResult empty = readDataFile("a.json");
    EXPECT_TRUE(empty.ok());
    EXPECT_EQ(empty.text, "");

    EXPECT_TRUE(deleteDataFile("a.json"));
    EXPECT_FALSE(dataFileExists("a.json"));
    EXPECT_EQ(dir.entryCount(), 0);
}

TEST(DataFolderTest, ReadLimitAndNonFiles) {
    TempDataDir dir;
    dir.put("big", std::string(1000, 'x'));
    // The limit is inclusive: 1000 bytes pass a limit of 1000, while a limit of 999 gives TooLarge
    // with no text at all instead of the first 999 bytes.
    EXPECT_TRUE(readDataFile("big", 1000).ok());
    EXPECT_EQ(readDataFile("big", 1000).text.size(), 1000u);
    DataReadResult over = readDataFile("big", 999);
    EXPECT_EQ(over.status, DataReadResult::Status::TooLarge);
    EXPECT_TRUE(over.text.empty());

    // An ordinary blocking open of a FIFO for reading waits for a writer, and none ever comes
    // here, so a read that opened it that way would stall the whole run.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    EXPECT_EQ(readDataFile("pipe").status, DataReadResult::Status::Failed) << "and does not hang";
    fs::remove(dir.file("pipe"));

    fs::create_directory(dir.file("folder"));
    // Existence says only that the name is taken: a folder counts as existing although reading it
    // fails.
    EXPECT_TRUE(dataFileExists("folder"));
    EXPECT_EQ(readDataFile("folder").status, DataReadResult::Status::Failed);
    std::string error;
    EXPECT_FALSE(deleteDataFile("folder", &error));
    EXPECT_TRUE(fs::is_directory(dir.file("folder"))) << "a folder is never removed in a file's place";

    // A write cannot replace a folder either, and leaves no temporary behind.
    EXPECT_FALSE(writeDataFile("folder", "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(dir.file("folder")));
    // The two entries are "big" and "folder"; the pipe was removed above. A leftover temporary
    // from the failed write would make it three.
    EXPECT_EQ(dir.entryCount(), 2);
}

TEST(DataFolderTest, WriteCreatesAMissingFolder) {
    TempDataDir dir;
    // Neither "not" nor "yet" exists, so the write has to create both levels. The result is read
    // back relative to the original temporary folder.
    setDataDir(dir.path() / "not" / "yet");
    ASSERT_TRUE(writeDataFile("f.txt", "hello"));
    EXPECT_EQ(dir.get("not/yet/f.txt"), "hello");
}

struct StepCase {
    DataWriteStep step;
    bool newContentInPlace;  // only a failure after the rename leaves the new text
};

class DataWriteFailureTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(DataWriteFailureTest, FailureBetweenStepsKeepsTheOldFileWholeAndNoTemporary) {
    TempDataDir dir;
    ASSERT_TRUE(writeDataFile("SavedGame.json", "old content"));
    const StepCase& c = GetParam();
    int calls = 0;
    // The hook is asked at each step and makes that step fail by returning true. It captures
    // locals by reference, so it must be cleared before they go out of scope; the checks in
    // between use EXPECT, which does not return early and skip the clearing.
    setDataWriteFailureHook([&](DataWriteStep s) {
        ++calls;
        return s == c.step;
    });
    std::string error;
    EXPECT_FALSE(writeDataFile("SavedGame.json", "new content", &error));
    EXPECT_NE(error.find("injected"), std::string::npos) << error;
    // Ties the enum values to the running order. For a step with value 3 the hook must be called
    // four times: three calls that let the write go on and the one that stops it. Reordering the
    // enum or the steps alone breaks this.
    EXPECT_EQ(calls, static_cast<int>(c.step) + 1) << "steps run in order and stop at the failure";
    EXPECT_EQ(dir.get("SavedGame.json"), c.newContentInPlace ? "new content" : "old content");
    // The saved file must be the only entry, so whichever step failed, the temporary is gone.
    EXPECT_EQ(dir.entryCount(), 1);

    setDataWriteFailureHook({});
    EXPECT_TRUE(writeDataFile("SavedGame.json", "later"));
    EXPECT_EQ(dir.get("SavedGame.json"), "later");
}

INSTANTIATE_TEST_SUITE_P(Steps, DataWriteFailureTest,
                         ::testing::Values(StepCase{DataWriteStep::Open, false}, StepCase{DataWriteStep::Write, false},
                                           StepCase{DataWriteStep::Flush, false}, StepCase{DataWriteStep::Sync, false},
                                           StepCase{DataWriteStep::Rename, false},
                                           StepCase{DataWriteStep::SyncFolder, true}));

// Restores an environment variable on scope exit.
class EnvVar {
public:
    // A null value unsets the variable, while an empty string sets it to empty. The old value is
    // copied before the change because the pointer from getenv may not survive setenv.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    // An empty optional means the variable was not set before, so it is unset again instead of
    // being left as an empty string.
    ~EnvVar() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept and the destructor uses it again, so the name must outlive the
    // object. String literals do.
    const char* name_;
    std::optional<std::string> old_;
};

struct LookUpCase {
    const char* dataDirVar;
    const char* xdgDataHome;
    const char* home;
    const char* expected;
};

class DataDirLookUpTest : public ::testing::TestWithParam<LookUpCase> {};

TEST_P(DataDirLookUpTest, EnvironmentPrecedence) {
    const LookUpCase& c = GetParam();
    EnvVar a("MOTOSTUNT_DATA_DIR", c.dataDirVar), b("XDG_DATA_HOME", c.xdgDataHome), h("HOME", c.home);
    // An empty path drops the explicit folder, so the environment decides. The same call at the
    // end keeps the command line path from leaking into later tests.
    setDataDir({});
    EXPECT_EQ(dataDir(), fs::path(c.expected));
    setDataDir("/from/command/line");
    EXPECT_EQ(dataDir(), fs::path("/from/command/line")) << "the command line wins over everything";
    setDataDir({});
}

// Each row removes the strongest remaining source. The dedicated variable is used as it is,
// whereas the XDG and home folders get a "motostunt" subfolder. The third row shows that empty
// variables count as unset and fall through to HOME.
INSTANTIATE_TEST_SUITE_P(Env, DataDirLookUpTest,
                         ::testing::Values(LookUpCase{"/d", "/x", "/h", "/d"},
                                           LookUpCase{nullptr, "/x", "/h", "/x/motostunt"},
                                           LookUpCase{"", "", "/h", "/h/.local/share/motostunt"},
                                           LookUpCase{nullptr, nullptr, "/h", "/h/.local/share/motostunt"}));

struct UserFoldersCase {
    const char* dataDirVar;
    const char* commandLine;
    const char* xdgConfig;
    const char* xdgState;
    const char* config;
    const char* state;
};

class UserFoldersTest : public ::testing::TestWithParam<UserFoldersCase> {};

TEST_P(UserFoldersTest, ConfigAndStateFollowXdgUnlessOneFolderWasNamed) {
    const UserFoldersCase& c = GetParam();
    EnvVar a("MOTOSTUNT_DATA_DIR", c.dataDirVar), b("XDG_DATA_HOME", nullptr), h("HOME", "/h");
    EnvVar x("XDG_CONFIG_HOME", c.xdgConfig), y("XDG_STATE_HOME", c.xdgState);
    // A null command line becomes an empty path, which is the same as naming no folder.
    setDataDir(c.commandLine ? fs::path(c.commandLine) : fs::path());
    EXPECT_EQ(configDir(), fs::path(c.config));
    EXPECT_EQ(stateDir(), fs::path(c.state));
    setDataDir({});
}

// In the last two rows one folder is named, by command line or by environment. It then serves as
// both config and state folder, without a subfolder, and the XDG values "/c" and "/s" are ignored.
INSTANTIATE_TEST_SUITE_P(
    Env, UserFoldersTest,
    ::testing::Values(UserFoldersCase{nullptr, nullptr, nullptr, nullptr, "/h/.config/motostunt",
                                      "/h/.local/state/motostunt"},
                      UserFoldersCase{nullptr, nullptr, "/c", "/s", "/c/motostunt", "/s/motostunt"},
                      // relative XDG paths are invalid by the XDG rules and ignored
                      UserFoldersCase{nullptr, nullptr, "rel", "", "/h/.config/motostunt", "/h/.local/state/motostunt"},
                      UserFoldersCase{nullptr, "/one", "/c", "/s", "/one", "/one"},
                      UserFoldersCase{"/env", nullptr, "/c", "/s", "/env", "/env"}));

TEST(UserFoldersTest, OldFilesMoveToTheConfigFolderAndNothingIsLost) {
    TempDataDir home;  // the look-up below runs inside it
    EnvVar h("HOME", home.path().c_str()), d("XDG_DATA_HOME", nullptr), m("MOTOSTUNT_DATA_DIR", nullptr);
    EnvVar x("XDG_CONFIG_HOME", nullptr);
    // TempDataDir named itself as the data folder. That has to be undone, or the look-up would not
    // go through HOME and there would be no separate config folder to move to.
    setDataDir({});
    const fs::path oldDir = dataDir();
    ASSERT_EQ(oldDir, home.path() / ".local/share/motostunt");
    ASSERT_EQ(configDir(), home.path() / ".config/motostunt");
    fs::create_directories(oldDir);
    fs::create_directories(configDir());
    // Each stream is a temporary that closes at the end of its statement, so the contents are on
    // disk before the move.
    std::ofstream(oldDir / "Preferences.json") << R"({"old": 1})";
    std::ofstream(oldDir / "bindings.json") << "old bindings";
    std::ofstream(configDir() / "bindings.json") << "new bindings";

    // The three names cover a file only in the old folder, one in both and one in neither. Only
    // the first is moved and reported.
    const auto moved = moveFromDataFolder(UserFolder::Config, {"Preferences.json", "bindings.json", "absent.json"});
    EXPECT_EQ(moved, std::vector<std::string>{"Preferences.json"});
    EXPECT_FALSE(fs::exists(oldDir / "Preferences.json"));
    EXPECT_TRUE(readUserFile(UserFolder::Config, "Preferences.json").ok());
    EXPECT_EQ(readUserFile(UserFolder::Config, "bindings.json").text, "new bindings") << "the newer file wins";
    EXPECT_TRUE(fs::exists(oldDir / "bindings.json")) << "and the old one is kept, not deleted";
    EXPECT_TRUE(moveFromDataFolder(UserFolder::Config, {"Preferences.json"}).empty()) << "a second start moves nothing";
}

// With one named folder the config folder is the data folder itself, so the file already is where
// it belongs.
TEST(UserFoldersTest, OneNamedFolderMovesNothing) {
    TempDataDir data;
    data.put("Preferences.json", "{}");
    EXPECT_TRUE(moveFromDataFolder(UserFolder::Config, {"Preferences.json"}).empty());
    EXPECT_TRUE(fs::exists(data.file("Preferences.json")));
}

TEST(DataFolderTest, RedirectingBumpsTheGeneration) {
    // Creating a TempDataDir redirects the folder, which must raise the counter. The check asks
    // only for a larger number, not for a step of exactly one.
    uint64_t before = dataDirGeneration();
    TempDataDir dir;
    EXPECT_GT(dataDirGeneration(), before);
}

}  // namespace
