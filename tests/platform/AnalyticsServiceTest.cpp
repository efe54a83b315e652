// Analytics into SQLite off the game thread: batches land in the database, a broken database is
// moved aside, and with no database at all the events stay in memory and nothing stops.
#include "platform/analytics/AnalyticsService.h"

#include <gtest/gtest.h>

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
