/*
 * Stores finished runs in SQLite and reads them back by level and bike. open() hands out a store
 * only after prepare() has checked and migrated the file, and then starts the worker thread.
 * addRun() queues a job, workerLoop() takes jobs out one by one, and write() makes each a single
 * transaction; flush() and takeWarnings() report how that went. queueMutex_ guards the queue and
 * its flags, dbMutex_ the connection. The worker lets go of the first before write() takes the
 * second, so queueing a run does not wait for the disk.
 */
#include "platform/records/RecordsStore.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <sstream>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"

namespace platform {
namespace {

constexpr int kApplicationId = 0x4D535452;  // "MSTR": tells our database from any other SQLite file

// Schema steps, one per version; a database at version n runs steps n..end in one transaction.
const char* const kMigrations[] = {
    // 1: runs, their splits, and the best path per level and bike
    "CREATE TABLE runs (id INTEGER PRIMARY KEY, level INTEGER NOT NULL, bike INTEGER NOT NULL,"
    "                   total REAL NOT NULL, finished_at TEXT NOT NULL);"
    "CREATE INDEX runs_by_level ON runs (level, bike, total);"
    "CREATE TABLE splits (run INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,"
    "                     checkpoint INTEGER NOT NULL, at REAL NOT NULL, PRIMARY KEY (run, checkpoint));"
    "CREATE TABLE best_paths (level INTEGER NOT NULL, bike INTEGER NOT NULL, run INTEGER NOT NULL REFERENCES runs (id),"
    "                         path BLOB NOT NULL, PRIMARY KEY (level, bike));",
    // 2: the last run's path (replays), and runs imported from other players' replay files
    "CREATE TABLE last_paths (level INTEGER NOT NULL, bike INTEGER NOT NULL, run INTEGER NOT NULL REFERENCES runs (id),"
    "                         path BLOB NOT NULL, PRIMARY KEY (level, bike));"
    "CREATE TABLE imports (id INTEGER PRIMARY KEY, level INTEGER NOT NULL, bike INTEGER NOT NULL, total REAL NOT NULL,"
    "                      splits TEXT NOT NULL, finished_at TEXT NOT NULL, path BLOB NOT NULL);",
};
// prepare() indexes the steps by version up to kSchemaVersion, so adding a step without raising
// that constant must not compile.
static_assert(std::size(kMigrations) == RecordsStore::kSchemaVersion);

// Owns one prepared statement for a scope. `s` stays null when the SQL cannot be prepared, and
// finalizing null does nothing. Text and blob pointers read from a row die with the statement, so
// callers copy them first.
struct Statement {
    sqlite3_stmt* s = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
    explicit operator bool() const { return s != nullptr; }
};

// Reads the first column of the first row; -1 means that the query failed, and prepare() rejects
// the file on a negative value.
int pragmaInt(sqlite3* db, const char* sql) {
    Statement st(db, sql);
    return st && sqlite3_step(st.s) == SQLITE_ROW ? sqlite3_column_int(st.s, 0) : -1;
}

// Runs a list of statements and stops at the first that fails, which can leave a transaction open
// for the caller to roll back. SQLite allocates the message, so sqlite3_free() must release it.
bool exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    engine::log::warning("Records database: {}", message ? message : "error");
    sqlite3_free(message);
    return false;
}

// The text is 20 characters long, as in 2026-12-23T13:45:00Z, and fits the buffer with its
// terminator.
std::string utcNow() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// Our database, brought to the current schema; false when the file is someone else's or damaged.
bool prepare(sqlite3* db) {
    {
        // The inner block ends this statement before the journal mode changes: stopped on its
        // first row it still holds a read transaction, and SQLite does not switch to WAL inside
        // one. An intact database answers with the single row "ok".
        Statement st(db, "PRAGMA quick_check");
        if (!st || sqlite3_step(st.s) != SQLITE_ROW ||
            std::string(reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0))) != "ok")
            return false;
    }
    const int app = pragmaInt(db, "PRAGMA application_id");
    const int version = pragmaInt(db, "PRAGMA user_version");
    const int tables = pragmaInt(db, "SELECT count(*) FROM sqlite_master");
    if (app < 0 || version < 0 || tables < 0) return false;
    // A file just created has id 0, version 0 and no tables, so it passes here and gets every
    // migration step. Another id together with tables or a version is refused.
    if (app != kApplicationId && (tables > 0 || version > 0)) return false;  // a foreign database
    if (version > RecordsStore::kSchemaVersion) return false;                // from a newer build
    // A write-ahead log: a run's transaction costs one sync, not three, and readers never wait.
    exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL");
    // SQLite does not store this setting in the file, so each open turns it on. It has no effect
    // inside a transaction, which is why the migrating path below sets it after COMMIT.
    if (version == RecordsStore::kSchemaVersion) return exec(db, "PRAGMA foreign_keys = ON");
    std::string sql = "BEGIN;";
    // Version n starts at index n: a database at version 1 skips the first entry and runs only the
    // one marked 2, and an empty one runs both.
    for (int v = version; v < RecordsStore::kSchemaVersion; ++v) sql += kMigrations[v];
    // The id and version are set inside the same transaction as the tables, so a failed migration
    // leaves the old version number with the old schema.
    sql += "PRAGMA application_id = " + std::to_string(kApplicationId) + ";";
    sql += "PRAGMA user_version = " + std::to_string(RecordsStore::kSchemaVersion) + ";COMMIT;";
    if (!exec(db, sql.c_str())) {
        exec(db, "ROLLBACK");
        return false;
    }
    return exec(db, "PRAGMA foreign_keys = ON");
}

// SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the connection, so dbMutex_ has to
// serialise its use once the worker runs. A failed open can still return a handle, which must be
// closed.
sqlite3* openDb(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    // A lock held by another connection is waited for up to 2 s before a statement fails as busy.
    sqlite3_busy_timeout(db, 2000);
    return db;
}

// Returns an empty list both for a run without splits and when the query cannot be prepared.
std::vector<double> splitsOf(sqlite3* db, sqlite3_int64 run) {
    std::vector<double> out;
    Statement st(db, "SELECT at FROM splits WHERE run = ? ORDER BY checkpoint");
    if (!st) return out;
    sqlite3_bind_int64(st.s, 1, run);
    while (sqlite3_step(st.s) == SQLITE_ROW) out.push_back(sqlite3_column_double(st.s, 0));
    return out;
}

// Expects `s` to stand on a row whose columns 0 to 4 are id, level, bike, total and finished_at;
// each query that ends here must select them in that order. The splits come from a second
// statement on the same connection, so the caller keeps dbMutex_ held.
RunRecord rowToRun(sqlite3* db, sqlite3_stmt* s) {
    RunRecord r;
    const sqlite3_int64 id = sqlite3_column_int64(s, 0);
    r.level = sqlite3_column_int(s, 1);
    r.bike = sqlite3_column_int(s, 2);
    r.totalSeconds = sqlite3_column_double(s, 3);
    if (const unsigned char* t = sqlite3_column_text(s, 4)) r.finishedAt = reinterpret_cast<const char*>(t);
    r.splits = splitsOf(db, id);
    return r;
}

}  // namespace

// A file that prepare() refuses is closed and renamed with the clock's count in its name, and a
// new one goes through the same check. If the rename fails, the old file stays where it is and the
// result is null.
std::unique_ptr<RecordsStore> RecordsStore::open(const std::filesystem::path& file) {
    sqlite3* db = openDb(file);
    if (db && !prepare(db)) {
        sqlite3_close(db);
        db = nullptr;
        std::filesystem::path aside = file;
        aside += ".broken-" + std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
        std::error_code ec;
        std::filesystem::rename(file, aside, ec);
        engine::log::warning("Records database {} is not ours or is damaged; moved aside as {}, starting anew",
                             file.filename().string(), aside.filename().string());
        if (!ec) {
            db = openDb(file);
            if (db && !prepare(db)) {
                sqlite3_close(db);
                db = nullptr;
            }
        }
    }
    if (!db) {
        engine::log::warning("Records database {} cannot be opened; rides are not recorded", file.string());
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<RecordsStore> store(new RecordsStore());
    store->db_ = db;
    // Started last, because the worker uses db_ at once. The raw pointer stays valid: the
    // destructor joins the thread before the object goes away.
    store->worker_ = std::thread([s = store.get()] { s->workerLoop(); });
    return store;
}

// The worker returns only when stopping_ is set and the queue is empty, so runs still queued are
// written first. The connection is closed after the join because those writes need it.
RecordsStore::~RecordsStore() {
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    sqlite3_close(db_);
}

// The LEFT JOIN still returns the run when no path is stored for this level and bike; its path is
// then empty. Equal totals go to the lower id, the run written first.
std::optional<BestRun> RecordsStore::best(int level, int bike) {
    std::lock_guard lock(dbMutex_);
    Statement st(db_,
                 "SELECT r.id, r.level, r.bike, r.total, r.finished_at, p.path FROM runs r "
                 "LEFT JOIN best_paths p ON p.level = r.level AND p.bike = r.bike "
                 "WHERE r.level = ? AND r.bike = ? ORDER BY r.total, r.id LIMIT 1");
    return runWithPath(st.s, level, bike);
}

// Starts from last_paths, which write() updates only for a run that has a path. A run added
// without one therefore leaves the previous answer in place.
std::optional<BestRun> RecordsStore::last(int level, int bike) {
    std::lock_guard lock(dbMutex_);
    Statement st(db_,
                 "SELECT r.id, r.level, r.bike, r.total, r.finished_at, p.path FROM last_paths p "
                 "JOIN runs r ON r.id = p.run WHERE p.level = ? AND p.bike = ?");
    return runWithPath(st.s, level, bike);
}

std::optional<BestRun> RecordsStore::imported(int level, int bike) {
    std::lock_guard lock(dbMutex_);
    Statement st(db_,
                 "SELECT id, level, bike, total, finished_at, path, splits FROM imports "
                 "WHERE level = ? AND bike = ? ORDER BY id DESC LIMIT 1");
    // The id here belongs to imports; looking it up in splits would fetch the splits of an
    // unrelated run of ours.
    std::optional<BestRun> b = runWithPath(st.s, level, bike, /*ownSplits=*/false);
    // runWithPath() stepped just once, so the statement still stands on the same row and column 6
    // can be read.
    if (b && st.s) {
        // The splits travel as a space-separated list: they never leave this table.
        if (const unsigned char* t = sqlite3_column_text(st.s, 6)) {
            std::istringstream in(reinterpret_cast<const char*>(t));
            for (double v; in >> v;) b->run.splits.push_back(v);
        }
    }
    return b;
}

// Shared by the single-run reads, whose SQL must take level and bike as its two parameters and
// give the path in column 5. The caller holds dbMutex_ and owns the statement. A null statement
// and an empty result both give nullopt.
std::optional<BestRun> RecordsStore::runWithPath(sqlite3_stmt* st, int level, int bike, bool ownSplits) {
    if (!st) return std::nullopt;
    sqlite3_bind_int(st, 1, level);
    sqlite3_bind_int(st, 2, bike);
    if (sqlite3_step(st) != SQLITE_ROW) return std::nullopt;
    BestRun b;
    if (ownSplits) {
        b.run = rowToRun(db_, st);
    } else {
        b.run.level = sqlite3_column_int(st, 1);
        b.run.bike = sqlite3_column_int(st, 2);
        b.run.totalSeconds = sqlite3_column_double(st, 3);
        if (const unsigned char* t = sqlite3_column_text(st, 4)) b.run.finishedAt = reinterpret_cast<const char*>(t);
    }
    // Copied here because the bytes belong to the statement. A NULL or zero-length blob comes back
    // as a null pointer and leaves the path empty.
    if (const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, 5)))
        b.path.assign(p, p + sqlite3_column_bytes(st, 5));
    return b;
}

// Writes on the calling thread, not through the queue, so it can wait for a run that the worker is
// writing. False means that the import was not stored.
bool RecordsStore::addImport(const RunRecord& run, const std::vector<uint8_t>& path) {
    std::lock_guard lock(dbMutex_);
    std::ostringstream splits;
    // 17 significant digits bring any finite double back unchanged from text. Splits of 12.5 and
    // 30.25 are stored as "12.5 30.25 ".
    splits.precision(17);
    for (double v : run.splits) splits << v << ' ';
    Statement st(db_, "INSERT INTO imports (level, bike, total, splits, finished_at, path) VALUES (?, ?, ?, ?, ?, ?)");
    if (!st) return false;
    sqlite3_bind_int(st.s, 1, run.level);
    sqlite3_bind_int(st.s, 2, run.bike);
    sqlite3_bind_double(st.s, 3, run.totalSeconds);
    const std::string text = splits.str();
    sqlite3_bind_text(st.s, 4, text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st.s, 5, run.finishedAt.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(st.s, 6, path.data(), int(path.size()), SQLITE_TRANSIENT);
    return sqlite3_step(st.s) == SQLITE_DONE;
}

// A run is kept only if it is the one the inner query picks for its own level and bike. With
// totals 31.2 (id 4), 30.5 (id 7) and 30.5 (id 9), only id 7 is returned.
std::vector<RunRecord> RecordsStore::bests() {
    std::lock_guard lock(dbMutex_);
    std::vector<RunRecord> out;
    Statement st(db_,
                 "SELECT r.id, r.level, r.bike, r.total, r.finished_at FROM runs r WHERE r.id = "
                 "(SELECT id FROM runs WHERE level = r.level AND bike = r.bike ORDER BY total, id LIMIT 1) "
                 "ORDER BY r.level, r.bike");
    while (st && sqlite3_step(st.s) == SQLITE_ROW) out.push_back(rowToRun(db_, st.s));
    return out;
}

// Sees only what has been written: a run still in the queue is missing until the worker gets to
// it, so call flush() first when it must be included.
std::vector<RunRecord> RecordsStore::runs(int level, int bike) {
    std::lock_guard lock(dbMutex_);
    std::vector<RunRecord> out;
    Statement st(db_, "SELECT id, level, bike, total, finished_at FROM runs WHERE level = ? AND bike = ? ORDER BY id");
    if (!st) return out;
    sqlite3_bind_int(st.s, 1, level);
    sqlite3_bind_int(st.s, 2, bike);
    while (sqlite3_step(st.s) == SQLITE_ROW) out.push_back(rowToRun(db_, st.s));
    return out;
}

void RecordsStore::addRun(RunRecord run, std::vector<uint8_t> path) {
    // Stamped before queueing, so the date does not shift when the worker is behind.
    if (run.finishedAt.empty()) run.finishedAt = utcNow();
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back({std::move(run), std::move(path)});
    }
    // Notified after the lock is released, so the woken worker does not run straight into a held
    // mutex.
    wake_.notify_one();
}

bool RecordsStore::flush() {
    std::unique_lock lock(queueMutex_);
    // busy_ stands for the job already taken out of the queue but not yet written; an empty queue
    // alone would end the wait too early.
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
    const bool ok = allWritten_;
    // Reset so that the next flush() answers only for the runs written after this one.
    allWritten_ = true;
    return ok;
}

std::vector<std::string> RecordsStore::takeWarnings() {
    std::lock_guard lock(queueMutex_);
    return std::exchange(warnings_, {});
}

void RecordsStore::workerLoop() {
    std::unique_lock lock(queueMutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and nothing left to write
        Job job = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // Released during the write so that addRun() and takeWarnings() can go on while the disk
        // works.
        lock.unlock();
        const bool ok = write(job.run, job.path);
        lock.lock();
        busy_ = false;
        allWritten_ = allWritten_ && ok;
        // lastError_ is set by write() on this same thread; the copy in warnings_ is what other
        // threads read, under queueMutex_.
        if (!ok) warnings_.push_back(lastError_);
        idle_.notify_all();
    }
}

// Everything for one run goes into one transaction, and each failure leaves through `fail`, so no
// run is stored without its splits.
bool RecordsStore::write(const RunRecord& run, const std::vector<uint8_t>& path) {
    std::lock_guard lock(dbMutex_);
    auto fail = [this](const char* what) {
        // The message is put together before the rollback, which would replace the connection's
        // error text with its own result.
        lastError_ = std::string("Records: this run was not saved (") + what + ": " + sqlite3_errmsg(db_) + ")";
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    // IMMEDIATE takes the write lock now, so a busy database fails here and the best read below
    // cannot change before the commit.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("starting");
    double previousBest = -1;
    {
        // Must come before the insert: afterwards the minimum would include this run, and no run
        // could beat it. Without earlier runs min() still gives one row, holding NULL, and
        // previousBest stays -1.
        Statement st(db_, "SELECT min(total) FROM runs WHERE level = ? AND bike = ?");
        if (!st) return fail("reading the best");
        sqlite3_bind_int(st.s, 1, run.level);
        sqlite3_bind_int(st.s, 2, run.bike);
        if (sqlite3_step(st.s) == SQLITE_ROW && sqlite3_column_type(st.s, 0) != SQLITE_NULL)
            previousBest = sqlite3_column_double(st.s, 0);
    }
    sqlite3_int64 id = 0;
    {
        Statement st(db_, "INSERT INTO runs (level, bike, total, finished_at) VALUES (?, ?, ?, ?)");
        if (!st) return fail("adding the run");
        sqlite3_bind_int(st.s, 1, run.level);
        sqlite3_bind_int(st.s, 2, run.bike);
        sqlite3_bind_double(st.s, 3, run.totalSeconds);
        sqlite3_bind_text(st.s, 4, run.finishedAt.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st.s) != SQLITE_DONE) return fail("adding the run");
        id = sqlite3_last_insert_rowid(db_);
    }
    for (size_t i = 0; i < run.splits.size(); ++i) {
        Statement st(db_, "INSERT INTO splits (run, checkpoint, at) VALUES (?, ?, ?)");
        if (!st) return fail("adding a split");
        sqlite3_bind_int64(st.s, 1, id);
        // Checkpoints are numbered by position from 0, which gives splitsOf() its order.
        sqlite3_bind_int(st.s, 2, int(i));
        sqlite3_bind_double(st.s, 3, run.splits[i]);
        if (sqlite3_step(st.s) != SQLITE_DONE) return fail("adding a split");
    }
    if (!path.empty()) {
        // The primary key is level and bike, so REPLACE keeps a single last path for each pair.
        Statement st(db_, "INSERT OR REPLACE INTO last_paths (level, bike, run, path) VALUES (?, ?, ?, ?)");
        if (!st) return fail("keeping the last path");
        sqlite3_bind_int(st.s, 1, run.level);
        sqlite3_bind_int(st.s, 2, run.bike);
        sqlite3_bind_int64(st.s, 3, id);
        sqlite3_bind_blob(st.s, 4, path.data(), int(path.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st.s) != SQLITE_DONE) return fail("keeping the last path");
    }
    // A tie keeps the older path, as best() prefers the older run: after a best of 30.5, a run of
    // 30.5 changes nothing and one of 30.4 replaces the path.
    if (!path.empty() && (previousBest < 0 || run.totalSeconds < previousBest)) {
        Statement st(db_, "INSERT OR REPLACE INTO best_paths (level, bike, run, path) VALUES (?, ?, ?, ?)");
        if (!st) return fail("keeping the best path");
        sqlite3_bind_int(st.s, 1, run.level);
        sqlite3_bind_int(st.s, 2, run.bike);
        sqlite3_bind_int64(st.s, 3, id);
        sqlite3_bind_blob(st.s, 4, path.data(), int(path.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st.s) != SQLITE_DONE) return fail("keeping the best path");
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("committing");
    return true;
}

}  // namespace platform
