#pragma once
// The analytics service: user properties and events with one string parameter. Recording from the
// game thread only appends to a queue under a lock; a writer thread stores the queue in SQLite in
// batches (every half second, or sooner once a batch is full), so a frame never waits on the disk.
// The dependency check opens and migrates the database on the writer; when no database can be
// opened, or a write fails (a full disk), events stay in memory and the game goes on.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/analytics/AnalyticsTypes.h"

namespace platform {

class MainThreadQueue;
class AnalyticsStore;

class AnalyticsService {
public:
    static constexpr std::string_view kDatabaseFile = "Analytics.db";
    static constexpr size_t kBatch = 512;           // events per write
    static constexpr size_t kMemoryLimit = 100000;  // events kept while the store cannot take them
    static constexpr size_t kRecordedLimit = 128;   // latest events kept for events(); older ones are in the store

    // `databasePath` empty: memory only.
    AnalyticsService(MainThreadQueue& mainThread, std::string databasePath);
    ~AnalyticsService();  // writes what is queued, then stops the writer
    AnalyticsService(const AnalyticsService&) = delete;

    // Opens the store on the writer; `done` runs on the main thread in a later frame.
    void checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
    void setAnalyticsCollectionEnabled(bool on) { collectionEnabled_ = on; }
    bool collectionEnabled() const { return collectionEnabled_; }

    void setUserProperty(std::string name, std::string value);
    void logEvent(std::string name, std::string parameter, std::string value);

    // Blocks until everything queued so far is written (or found unwritable): tests and shutdown.
    void flush();

    // This run's latest events (at most kRecordedLimit: a long session must not grow without end)
    // and its properties, as recorded (scenarios check these). A deque: it never moves what it
    // holds, so recording never pays for a reallocation.
    const std::deque<AnalyticsEvent>& events() const { return recorded_; }
    const std::vector<UserProperty>& properties() const { return properties_; }
    const std::string& session() const { return session_; }
    bool storeOpen() const;
    size_t queued() const;
    int flushes() const;

private:
    void run();
    void openStore();
    void warnLater(std::string line);
    void writeQueued(std::unique_lock<std::mutex>& lock);

    MainThreadQueue& mainThread_;
    std::string path_;
    std::string session_;
    bool collectionEnabled_ = false;
    std::deque<AnalyticsEvent> recorded_;
    std::vector<UserProperty> properties_;

    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<AnalyticsEvent> queue_;
    std::vector<UserProperty> queuedProperties_;
    std::vector<std::function<void(DependencyStatus)>> checks_;
    bool stop_ = false, flushAsked_ = false, writing_ = false, storeFailed_ = false, warnedWrite_ = false;
    int flushes_ = 0;
    std::unique_ptr<AnalyticsStore> store_;
    std::thread writer_;
};

}  // namespace platform
