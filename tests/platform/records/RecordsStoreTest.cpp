// The ride records database: the best run per level and bike, its splits and path; writes off
// the caller's thread; foreign, damaged and newer files moved aside, never touched.
#include "platform/records/RecordsStore.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>

#include "engine/core/Log.h"
#include "tests/support/TempDataDir.h"

namespace platform {
namespace {

// Looks for the text anywhere in a captured line, whatever the level of that line.
bool mentions(const engine::LogCapture& capture, std::string_view text) {
    for (const engine::LogLine& l : capture.lines())
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

// Leaves finishedAt untouched. The first test expects a stored run to have one, so the store has
// to supply it.
RunRecord run(int level, int bike, double total, std::vector<double> splits = {}) {
    RunRecord r;
    r.level = level;
    r.bike = bike;
    r.totalSeconds = total;
    r.splits = std::move(splits);
    return r;
}

// Three runs on level 1 with bike 0 take 42.5, 40.25 and 44.0 seconds. The second becomes the best
// and brings its own path and splits; the third is kept as a run but replaces neither.
TEST(RecordsStoreTest, KeepsEveryRunAndTheBestPathPerLevelAndBike) {
    testsupport::TempDataDir dir;
    auto store = RecordsStore::open(dir.file(RecordsStore::kFileName));
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->best(1, 0));
    store->addRun(run(1, 0, 42.5, {10.1, 25.2}), {1, 2, 3});
    store->addRun(run(1, 0, 40.25, {9.9, 24.0}), {4, 5});  // the new best: its path replaces
    store->addRun(run(1, 0, 44.0, {11.0, 26.0}), {6});     // slower: the best path stays
    store->addRun(run(1, 1, 50.0), {7});                   // another bike keeps its own
    store->addRun(run(2, 0, 61.0, {30}), {8});
    // Runs are written off the caller's thread, so the reads below have to wait for the flush or
    // they could miss some of them.
    ASSERT_TRUE(store->flush());
    const auto best = store->best(1, 0);
    ASSERT_TRUE(best);
    // Exact comparison is sound here: SQLite stores a REAL as the same 8-byte double that was
    // bound.
    EXPECT_EQ(best->run.totalSeconds, 40.25);
    EXPECT_EQ(best->run.splits, (std::vector<double>{9.9, 24.0}));
    EXPECT_EQ(best->path, (std::vector<uint8_t>{4, 5}));
    EXPECT_FALSE(best->run.finishedAt.empty());
    // Beaten and slower runs stay in the list; being the best does not remove the others.
    EXPECT_EQ(store->runs(1, 0).size(), 3u);
    const auto bests = store->bests();
    // The order is by level and then bike: (1, 0), (1, 1), (2, 0). The size is asserted first
    // because the lines below index the list.
    ASSERT_EQ(bests.size(), 3u);
    EXPECT_EQ(bests[0].totalSeconds, 40.25);
    EXPECT_EQ(bests[1].bike, 1);
    EXPECT_EQ(bests[2].level, 2);

    store.reset();  // and all of it is there after a restart
    // The reset has to come before this. In a plain assignment open() would run first, while the
    // old store still held the file.
    store = RecordsStore::open(dir.file(RecordsStore::kFileName));
    ASSERT_TRUE(store);
    EXPECT_EQ(store->best(1, 0)->path, (std::vector<uint8_t>{4, 5}));
    EXPECT_EQ(store->bests().size(), 3u);
}

TEST(RecordsStoreTest, KeepsTheLastRunsPathAndImportsApart) {
    testsupport::TempDataDir dir;
    auto store = RecordsStore::open(dir.file(RecordsStore::kFileName));
    ASSERT_TRUE(store);
    store->addRun(run(3, 0, 50), {1});
    // Slower than the run before it, so last and best now differ: the last path is {2} and the
    // best path stays {1}.
    store->addRun(run(3, 0, 55), {2});
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(store->last(3, 0)->path, (std::vector<uint8_t>{2}));
    EXPECT_EQ(store->last(3, 0)->run.totalSeconds, 55);
    EXPECT_EQ(store->best(3, 0)->path, (std::vector<uint8_t>{1}));
    EXPECT_FALSE(store->imported(3, 0));
    // The import is faster than both own runs, 30 seconds against 50 and 55, so it would take over
    // the best if the two were not kept apart.
    ASSERT_TRUE(store->addImport(run(3, 0, 30, {10, 20}), {9, 9}));
    const auto imported = store->imported(3, 0);
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->run.splits, (std::vector<double>{10, 20}));
    EXPECT_EQ(imported->path, (std::vector<uint8_t>{9, 9}));
    EXPECT_EQ(store->best(3, 0)->run.totalSeconds, 50) << "another player's ride is never one of our bests";
}

// A database of the first layout (no last paths, no imports) keeps its runs when it is opened.
TEST(RecordsStoreTest, AnOlderDatabaseIsMigratedWithItsRuns) {
    testsupport::TempDataDir dir;
    // The old file is made with plain SQLite calls, because the store itself would create its
    // current layout.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file(RecordsStore::kFileName).c_str(), &db), SQLITE_OK);
    const char* v1 =
        "CREATE TABLE runs (id INTEGER PRIMARY KEY, level INTEGER NOT NULL, bike INTEGER NOT NULL,"
        " total REAL NOT NULL, finished_at TEXT NOT NULL);"
        "CREATE INDEX runs_by_level ON runs (level, bike, total);"
        "CREATE TABLE splits (run INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,"
        " checkpoint INTEGER NOT NULL, at REAL NOT NULL, PRIMARY KEY (run, checkpoint));"
        "CREATE TABLE best_paths (level INTEGER NOT NULL, bike INTEGER NOT NULL, run INTEGER NOT NULL REFERENCES runs "
        "(id),"
        " path BLOB NOT NULL, PRIMARY KEY (level, bike));"
        "INSERT INTO runs VALUES (1, 1, 0, 33.5, '2026-12-01T10:00:00Z');"
        "INSERT INTO splits VALUES (1, 0, 12.0);"
        "INSERT INTO best_paths VALUES (1, 0, 1, x'0102');"
        "PRAGMA application_id = 1297306706; PRAGMA user_version = 1;";
    ASSERT_EQ(sqlite3_exec(db, v1, nullptr, nullptr, nullptr), SQLITE_OK);
    // Closes the connection before the store opens the same file, so the migration finds no other
    // user of it.
    sqlite3_close(db);
    auto store = RecordsStore::open(dir.file(RecordsStore::kFileName));
    ASSERT_TRUE(store);
    const auto best = store->best(1, 0);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->run.totalSeconds, 33.5);
    EXPECT_EQ(best->run.splits, (std::vector<double>{12.0}));
    // The blob x'0102' written above comes back as the bytes 1 and 2.
    EXPECT_EQ(best->path, (std::vector<uint8_t>{1, 2}));
    store->addRun(run(1, 0, 31), {3});  // and the new tables work
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(store->last(1, 0)->path, (std::vector<uint8_t>{3}));
}

TEST(RecordsStoreTest, AFileThatIsNotOursIsMovedAsideAndANewOneStarted) {
    struct Case {
        const char* name;
        std::string content;
    };
    // The length 16 keeps the zero byte that ends the SQLite signature, which a plain literal
    // would lose. With the 80 filler bytes the file has 96, fewer than the 100 of a full SQLite
    // header, so it starts like a database but cannot be one.
    const Case cases[] = {
        {"text", "these are not the records you are looking for"},
        {"truncated database", std::string("SQLite format 3\0", 16) + std::string(80, '\x01')},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so the count of files moved aside starts at zero.
        testsupport::TempDataDir dir;
        dir.put(RecordsStore::kFileName, c.content);
        engine::LogCapture capture;
        auto store = RecordsStore::open(dir.file(RecordsStore::kFileName));
        ASSERT_TRUE(store) << c.name;
        EXPECT_TRUE(mentions(capture, "moved aside")) << c.name;
        // The replacement must be a working store, not merely an open one, so a run is written
        // through to the file.
        store->addRun(run(1, 0, 30), {1});
        EXPECT_TRUE(store->flush()) << c.name;
        int aside = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().filename().string().find(".broken-") != std::string::npos) {
                ++aside;
                std::ifstream in(e.path(), std::ios::binary);
                // Compares the raw bytes, so repairing or truncating the file while moving it
                // would fail.
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.content)
                    << c.name << ": kept as it was";
            }
        EXPECT_EQ(aside, 1) << c.name;
    }
}

TEST(RecordsStoreTest, ADatabaseOfAnotherApplicationOrANewerBuildIsNotTouched) {
    // The first file is a valid database with a table the store does not know and no application
    // id. The second has the id used in the migration test but version 99, as a later build would
    // leave it. Neither may be opened as the store's own or migrated.
    for (const char* sql :
         {"CREATE TABLE photos (id INTEGER);", "PRAGMA application_id = 1297306706; PRAGMA user_version = 99;"}) {
        testsupport::TempDataDir dir;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dir.file(RecordsStore::kFileName).c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        engine::LogCapture capture;
        auto store = RecordsStore::open(dir.file(RecordsStore::kFileName));
        ASSERT_TRUE(store);
        EXPECT_TRUE(mentions(capture, "moved aside")) << sql;
        // The store that took the file's place starts empty.
        EXPECT_FALSE(store->best(1, 0));
    }
}

}  // namespace
}  // namespace platform
