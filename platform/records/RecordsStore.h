#pragma once
// Every finished ride, kept in an SQLite database in the data folder ("records.sqlite"): per level
// and bike, each run's total time, its split at every checkpoint and its date, and the best run's
// path (an opaque blob the game encodes). The save file stays the only source of truth for coins
// and unlocks; nothing here ever touches it.
//
// Runs are written on a worker thread, one transaction each, so the frame that finishes a level
// does not wait for the disk; a failed write (a full disk) loses that run only, never an earlier
// best. A file that is not our database, or is damaged, is moved aside with a warning and a new
// one started. Every statement binds its values; nothing from a run is ever pasted into SQL.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

struct RunRecord {
    int level = 0;
    int bike = 0;
    double totalSeconds = 0;     // (s) from the start control to the finish
    std::vector<double> splits;  // (s) at each checkpoint passed, in order
    std::string finishedAt;      // UTC, ISO 8601 ("2026-12-23T13:45:00Z"); filled in when empty
};

struct BestRun {  // a run with its path: the best, the last or an imported one
    RunRecord run;
    std::vector<uint8_t> path;  // the game's encoded trajectory
};

class RecordsStore {
public:
    static constexpr const char* kFileName = "records.sqlite";
    static constexpr int kSchemaVersion = 2;

    // Opens (creating or migrating) the database at `file`. Null only when no database can be had
    // at all (an unwritable folder); the game then rides without records.
    static std::unique_ptr<RecordsStore> open(const std::filesystem::path& file);
    ~RecordsStore();
    RecordsStore(const RecordsStore&) = delete;

    std::optional<BestRun> best(int level, int bike);
    std::optional<BestRun> last(int level, int bike);      // the latest finished run, with its path
    std::optional<BestRun> imported(int level, int bike);  // the latest run imported from a file
    std::vector<RunRecord> bests();                        // the best run of every level and bike, by level
    std::vector<RunRecord> runs(int level, int bike);      // every run, oldest first

    // Queues a finished run for the worker. `path` becomes the level and bike's last path, and
    // replaces the stored best path when this run is the new best.
    void addRun(RunRecord run, std::vector<uint8_t> path);
    // Keeps a run from another player (a replay file); it never counts as one of our runs or bests.
    bool addImport(const RunRecord& run, const std::vector<uint8_t>& path);
    // Blocks until every queued run is written (tests, leaving the level). True when all succeeded.
    bool flush();
    // What went wrong on the worker since the last call, for the caller to log on its own thread
    // (the log is not for other threads).
    std::vector<std::string> takeWarnings();

private:
    RecordsStore() = default;
    bool write(const RunRecord& run, const std::vector<uint8_t>& path);
    std::optional<BestRun> runWithPath(sqlite3_stmt* statement, int level, int bike, bool ownSplits = true);
    void workerLoop();

    sqlite3* db_ = nullptr;
    std::mutex dbMutex_;  // the connection: worker writes, main-thread reads

    struct Job {
        RunRecord run;
        std::vector<uint8_t> path;
    };
    std::mutex queueMutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> queue_;
    bool busy_ = false, stopping_ = false, allWritten_ = true;
    std::vector<std::string> warnings_;
    std::string lastError_;  // set by write() on the worker
    std::thread worker_;
};

}  // namespace platform
