// Analytics into SQLite off the game thread: batches land in the database, a broken database is
// moved aside, and with no database at all the events stay in memory and nothing stops.
#include "platform/analytics/AnalyticsService.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../support/TempDataDir.h"
#include "engine/core/DataFolder.h"
#include "engine/core/Log.h"
#include "platform/MainThreadQueue.h"
#include "platform/analytics/AnalyticsStore.h"

namespace {

namespace fs = std::filesystem;
using platform::AnalyticsService;
using platform::DependencyStatus;

class AnalyticsServiceTest : public ::testing::Test {
protected:
    std::string dbPath() const { return (engine::dataDir() / AnalyticsService::kDatabaseFile).string(); }

    // Runs the dependency check to its completion on this (main) thread.
    DependencyStatus check(AnalyticsService& service) {
        std::optional<DependencyStatus> status;
        service.checkAndFixDependenciesAsync([&](DependencyStatus s) { status = s; });
        for (int i = 0; i < 2000 && !status; ++i) {
            queue.drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(status.has_value());
        return status.value_or(DependencyStatus::UnavailableOther);
    }

    std::vector<platform::AnalyticsEvent> stored() {
        platform::AnalyticsStore store;
        std::vector<platform::AnalyticsEvent> events;
        std::string error;
        EXPECT_TRUE(store.openReadOnly(dbPath(), error)) << error;
        EXPECT_TRUE(store.readEvents(0, events, error)) << error;
        return events;
    }

    testsupport::TempDataDir data;
    platform::MainThreadQueue queue;
};

TEST_F(AnalyticsServiceTest, EventsAndPropertiesReachTheDatabaseWithTheirSession) {
    std::string session;
    {
        AnalyticsService service(queue, dbPath());
        session = service.session();
        service.logEvent("early", "early", "before the check");  // passed on unchanged
        EXPECT_EQ(check(service), DependencyStatus::Available);
        for (int i = 0; i < 1200; ++i) service.logEvent("gameplay_12_completed", "gameplay_12_completed", "completed");
        service.setUserProperty("gameplay_12_completed", "completed");
        service.flush();
        EXPECT_EQ(service.queued(), 0u);
        // Memory keeps the latest few (a long session must not grow); the database has them all.
        EXPECT_EQ(service.events().size(), AnalyticsService::kRecordedLimit);
        EXPECT_EQ(service.events().back().name, "gameplay_12_completed");
    }
    const auto events = stored();
    ASSERT_EQ(events.size(), 1201u);
    EXPECT_EQ(events.front().name, "early");
    EXPECT_EQ(events.back().name, "gameplay_12_completed");
    EXPECT_EQ(events.back().parameter, "gameplay_12_completed");
    EXPECT_EQ(events.back().value, "completed");
    EXPECT_EQ(events.back().session, session);
    platform::AnalyticsStore store;
    std::string error;
    ASSERT_TRUE(store.openReadOnly(dbPath(), error));
    std::vector<platform::UserProperty> props;
    ASSERT_TRUE(store.readProperties(props, error));
    ASSERT_EQ(props.size(), 1u);
    EXPECT_EQ(props[0].value, "completed");
    std::vector<platform::AnalyticsEvent> last;
    ASSERT_TRUE(store.readEvents(2, last, error));
    EXPECT_EQ(last.size(), 2u);
}

TEST_F(AnalyticsServiceTest, ARunThatLogsNothingOpensNoDatabase) {
    { AnalyticsService service(queue, dbPath()); }
    EXPECT_FALSE(fs::exists(dbPath()));
    {
        AnalyticsService service(queue, dbPath());
        service.setUserProperty("mainmenu_started", "started");
    }
    EXPECT_TRUE(fs::exists(dbPath())) << "a property alone is worth the file";
}

TEST_F(AnalyticsServiceTest, TextsThatLookLikeSqlAreStoredAsTheyAre) {
    const std::string nasty = "x'); DROP TABLE events; --";
    {
        AnalyticsService service(queue, dbPath());
        check(service);
        service.logEvent(nasty, nasty, nasty);
        service.flush();
    }
    const auto events = stored();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value, nasty);
}

TEST_F(AnalyticsServiceTest, ABrokenDatabaseIsMovedAsideWithAWarningAndANewOneStarted) {
    {
        std::ofstream f(dbPath(), std::ios::binary);
        f << "SQLite format 3" << std::string(4096, '\x7f');
    }
    engine::LogCapture log;
    {
        AnalyticsService service(queue, dbPath());
        EXPECT_EQ(check(service), DependencyStatus::Available);
        service.logEvent("mainmenu_started", "mainmenu_started", "started");
        service.flush();
        queue.drain();
    }
    EXPECT_EQ(stored().size(), 1u);
    int aside = 0;
    for (auto& e : fs::directory_iterator(engine::dataDir()))
        aside += e.path().filename().string().rfind("Analytics.db.broken-", 0) == 0;
    EXPECT_EQ(aside, 1);
    bool warned = false;
    for (auto& l : log.lines())
        warned |= l.level == engine::LogLevel::Warning && l.text.find("moved aside") != std::string::npos;
    EXPECT_TRUE(warned);
}

// A store well past the size that is checked whole at every start: long values fill its pages
// quickly. Returns the number of pages; `damagePage` overwrites one of them with garbage.
int makeLargeStore(const std::string& path) {
    {
        platform::AnalyticsStore store;  // closed before measuring: the rows reach the file then
        std::vector<std::string> notes;
        std::string error;
        EXPECT_TRUE(store.open(path, notes, error)) << error;
        std::deque<platform::AnalyticsEvent> batch;
        for (int i = 0; i < 3000; ++i)
            batch.push_back({double(i), "old-session", "gameplay_1_started", "gameplay_1_started", std::string(150, 'x')});
        EXPECT_TRUE(store.write(batch, {}, notes, error)) << error;
    }
    return static_cast<int>(std::filesystem::file_size(path) / 4096);
}

void damagePage(const std::string& path, int page) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(page - 1) * 4096);
    f << std::string(4096, '\x5a');
}

bool wholeCheckPasses(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s, nullptr);
    const bool ok = s && sqlite3_step(s) == SQLITE_ROW &&
                    std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) == "ok";
    sqlite3_finalize(s);
    sqlite3_close(db);
    return ok;
}

int filesMovedAside() {
    int aside = 0;
    for (auto& e : fs::directory_iterator(engine::dataDir()))
        aside += e.path().filename().string().rfind("Analytics.db.broken-", 0) == 0;
    return aside;
}

// A large store is not read whole at every start: damage among its old rows stays where it is
// (the events after it still land, nothing is moved aside), while damage where new rows go is
// found at once and the file moved aside, with this run's events in the new one.
TEST_F(AnalyticsServiceTest, ALargeStoreIsCheckedWhereARunWritesAndItsNewEventsAreNeverLost) {
    struct Case {
        const char* what;
        bool damageNewest;  // else a page among the oldest rows
        int movedAside;
        size_t storedAfter;  // events readable in the database afterwards, newest first
    };
    const Case cases[] = {
        {"damage among the old rows", false, 0, 3001},
        {"damage at the newest rows", true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& e : fs::directory_iterator(engine::dataDir())) fs::remove_all(e.path());
        const int pages = makeLargeStore(dbPath());
        ASSERT_GT(pages, platform::AnalyticsStore::kFullCheckPages * 2);
        damagePage(dbPath(), c.damageNewest ? pages : pages / 3);
        ASSERT_FALSE(wholeCheckPasses(dbPath())) << "the fixture must be damaged";
        engine::LogCapture log;
        {
            AnalyticsService service(queue, dbPath());
            EXPECT_EQ(check(service), DependencyStatus::Available);
            service.logEvent("mainmenu_started", "mainmenu_started", "started");
            service.flush();
            queue.drain();
        }
        EXPECT_EQ(filesMovedAside(), c.movedAside);
        platform::AnalyticsStore store;
        std::string error;
        ASSERT_TRUE(store.openReadOnly(dbPath(), error)) << error;
        std::vector<platform::AnalyticsEvent> newest;
        ASSERT_TRUE(store.readEvents(1, newest, error)) << error;
        ASSERT_EQ(newest.size(), 1u);
        EXPECT_EQ(newest[0].name, "mainmenu_started");
        sqlite3* db = nullptr;
        sqlite3_open_v2(dbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT max(id) FROM events", -1, &s, nullptr);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_EQ(static_cast<size_t>(sqlite3_column_int64(s, 0)), c.storedAfter);
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
}

TEST_F(AnalyticsServiceTest, WithNoDatabaseEventsStayInMemoryAndTheCheckSaysSo) {
    fs::create_directories(dbPath() + "/in-the-way");  // a folder where the file should be
    engine::LogCapture log;
    AnalyticsService service(queue, dbPath());
    EXPECT_EQ(check(service), DependencyStatus::UnavailableOther);
    service.logEvent("levelselection_started", "levelselection_started", "started");
    service.flush();
    queue.drain();
    EXPECT_FALSE(service.storeOpen());
    ASSERT_EQ(service.events().size(), 1u);
    EXPECT_EQ(service.events()[0].name, "levelselection_started");
    EXPECT_TRUE(fs::is_directory(dbPath())) << "nothing of the player's is removed";
    EXPECT_FALSE(log.lines().empty());
}

}  // namespace
