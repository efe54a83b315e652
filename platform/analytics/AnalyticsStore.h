#pragma once
// The analytics database: an SQLite file in the data folder, in WAL mode. Opening it checks and
// migrates it; a file that is not a readable database is moved aside ("<name>.broken-<time>") and
// a new one started, and so is one whose damage a write meets later. Used from the analytics
// writer thread only (and by `motostunt analytics`).
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/analytics/AnalyticsTypes.h"

struct sqlite3;

namespace platform {

class AnalyticsStore {
public:
    static constexpr int kSchemaVersion = 1;
    // Up to this size (pages of 4 KiB) opening checks every page; a larger file only the pages a
    // run writes, so a start costs the same however long the game has been played.
    static constexpr int kFullCheckPages = 64;

    AnalyticsStore() = default;
    ~AnalyticsStore();
    AnalyticsStore(const AnalyticsStore&) = delete;

    // Opens (creating or repairing) the database at `path`. `notes` gets one line per repair.
    bool open(const std::string& path, std::vector<std::string>& notes, std::string& error);
    // Opens an existing database read-only (no repair).
    bool openReadOnly(const std::string& path, std::string& error);
    bool isOpen() const { return db_ != nullptr; }

    // One transaction; on failure (a full disk) nothing of the batch is kept and `error` says why.
    // A damaged file is moved aside (a line in `notes`) and the batch written to a new one.
    bool write(const std::deque<AnalyticsEvent>& events, const std::vector<UserProperty>& properties,
               std::vector<std::string>& notes, std::string& error);

    // The last `limit` events in time order (all when limit is 0), and every user property by name.
    bool readEvents(size_t limit, std::vector<AnalyticsEvent>& out, std::string& error) const;
    bool readProperties(std::vector<UserProperty>& out, std::string& error) const;

private:
    bool check(std::string& error);
    bool migrate(std::string& error);
    bool moveAside(std::string& error, std::vector<std::string>& notes);
    int insert(const std::deque<AnalyticsEvent>& events, const std::vector<UserProperty>& properties,
               std::string& error);  // an SQLite result code
    void close();
    sqlite3* db_ = nullptr;
    std::string path_;
};

}  // namespace platform
