#include "platform/analytics/AnalyticsStore.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>

namespace platform {

namespace fs = std::filesystem;

const char* dependencyStatusName(DependencyStatus s) {
    switch (s) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
        case DependencyStatus::UnavailableUpdaterequired: return "UnavailableUpdaterequired";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    return "UnavailableOther";
}

namespace {

// A prepared statement that finalises itself.
struct Statement {
    sqlite3_stmt* s = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
    explicit operator bool() const { return s != nullptr; }
    void text(int i, const std::string& v) {
        sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void real(int i, double v) { sqlite3_bind_double(s, i, v); }
    std::string column(int i) const {
        const unsigned char* t = sqlite3_column_text(s, i);
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s, i)))
                 : std::string();
    }
};

bool exec(sqlite3* db, const char* sql, std::string& error) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    error = msg ? msg : sqlite3_errmsg(db);
    sqlite3_free(msg);
    return false;
}

}  // namespace

AnalyticsStore::~AnalyticsStore() { close(); }

void AnalyticsStore::close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

// A whole check reads every page, and the store only grows: past kFullCheckPages the cost of a
// start would grow with it. A larger file gets the pages a run touches checked instead (the schema,
// the user properties and the events' newest end, where rows are added); damage anywhere else only
// shows to `motostunt analytics`, and damage a write meets moves the file aside then (write()).
bool AnalyticsStore::check(std::string& error) {
    int pages = 0;
    {
        Statement count(db_, "PRAGMA page_count");
        if (count && sqlite3_step(count.s) == SQLITE_ROW) pages = sqlite3_column_int(count.s, 0);
    }
    const bool whole = pages <= kFullCheckPages;
    {
        Statement check(db_, whole ? "PRAGMA quick_check" : "PRAGMA quick_check(user_properties)");
        if (!check || sqlite3_step(check.s) != SQLITE_ROW || check.column(0) != "ok") {
            error = sqlite3_errmsg(db_);
            if (error == "not an error" || error.empty()) error = "the database is damaged";
            return false;
        }
    }
    if (whole) return true;
    // The newest row: a read down the right-hand edge of the events' tree, the pages an insert writes.
    Statement newest(db_, "SELECT id, time, session, name, parameter, value FROM events ORDER BY id DESC LIMIT 1");
    const int rc = newest ? sqlite3_step(newest.s) : SQLITE_ERROR;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

bool AnalyticsStore::migrate(std::string& error) {
    // A file with a valid header but garbage inside is caught here, not at the first write.
    if (!check(error)) return false;
    if (!exec(db_, "PRAGMA journal_mode=WAL", error)) return false;
    // In WAL mode NORMAL cannot corrupt the database; a power cut may only lose the last batch.
    if (!exec(db_, "PRAGMA synchronous=NORMAL", error)) return false;
    // The store only appends batches and reads back on request: its pages need not stay in memory.
    // SQLite's default cache (2 MB) filled with the file, a little more at every level played.
    if (!exec(db_, "PRAGMA cache_size=-64", error)) return false;
    int version = 0;
    {
        Statement v(db_, "PRAGMA user_version");
        if (v && sqlite3_step(v.s) == SQLITE_ROW) version = sqlite3_column_int(v.s, 0);
    }
    if (version > kSchemaVersion) {
        error = "written by a newer version (schema " + std::to_string(version) + ")";
        return false;
    }
    if (version < 1 &&
        !exec(db_,
              "BEGIN;"
              "CREATE TABLE IF NOT EXISTS events(id INTEGER PRIMARY KEY, time REAL NOT NULL, session TEXT NOT NULL,"
              " name TEXT NOT NULL, parameter TEXT NOT NULL, value TEXT NOT NULL);"
              "CREATE TABLE IF NOT EXISTS user_properties(name TEXT PRIMARY KEY, value TEXT NOT NULL, time REAL NOT "
              "NULL);"
              "PRAGMA user_version=1;"
              "COMMIT;",
              error)) {
        exec(db_, "ROLLBACK", error);
        return false;
    }
    return true;
}

bool AnalyticsStore::open(const std::string& path, std::vector<std::string>& notes, std::string& error) {
    close();
    path_ = path;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                            nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db_, 200);
            if (migrate(error)) return true;
        } else {
            error = db_ ? sqlite3_errmsg(db_) : "out of memory";
        }
        close();
        if (attempt == 1 || !moveAside(error, notes)) break;
    }
    return false;
}

bool AnalyticsStore::moveAside(std::string& error, std::vector<std::string>& notes) {
    std::error_code ec;
    // Only a file of ours is moved aside; anything else in its place (a folder, a missing data
    // folder) is left as it is, and the events stay in memory.
    if (!fs::is_regular_file(path_, ec)) return false;
    const auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string aside = path_ + ".broken-" + std::to_string(stamp);
    fs::rename(path_, aside, ec);
    if (ec) {
        error += "; it could not be moved aside: " + ec.message();
        return false;
    }
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(path_ + suffix, ec);
    notes.push_back("the analytics database was unreadable (" + error + "); moved aside to " +
                    fs::path(aside).filename().string() + ", starting a new one");
    return true;
}

bool AnalyticsStore::openReadOnly(const std::string& path, std::string& error) {
    close();
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = db_ ? sqlite3_errmsg(db_) : "out of memory";
        close();
        return false;
    }
    return true;
}

bool AnalyticsStore::write(const std::deque<AnalyticsEvent>& events, const std::vector<UserProperty>& properties,
                           std::vector<std::string>& notes, std::string& error) {
    if (!db_) {
        error = "the database is not open";
        return false;
    }
    const int rc = insert(events, properties, error);
    if (rc == SQLITE_OK) return true;
    if ((rc & 0xFF) != SQLITE_CORRUPT && (rc & 0xFF) != SQLITE_NOTADB) return false;
    // Damage the opening check did not reach: the file goes aside as it would at opening, and the
    // batch goes into the new one instead of being lost with the old.
    close();
    if (!moveAside(error, notes) || !open(path_, notes, error)) return false;
    return insert(events, properties, error) == SQLITE_OK;
}

int AnalyticsStore::insert(const std::deque<AnalyticsEvent>& events, const std::vector<UserProperty>& properties,
                           std::string& error) {
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return rc;
    }
    {
        Statement ins(db_, "INSERT INTO events(time, session, name, parameter, value) VALUES(?1, ?2, ?3, ?4, ?5)");
        if (!ins) rc = sqlite3_errcode(db_);
        for (size_t i = 0; rc == SQLITE_OK && i < events.size(); ++i) {
            const AnalyticsEvent& e = events[i];
            ins.real(1, e.time);
            ins.text(2, e.session);
            ins.text(3, e.name);
            ins.text(4, e.parameter);
            ins.text(5, e.value);
            if (const int step = sqlite3_step(ins.s); step != SQLITE_DONE) rc = step;
            sqlite3_reset(ins.s);
        }
    }
    if (rc == SQLITE_OK) {
        Statement up(db_,
                     "INSERT INTO user_properties(name, value, time) VALUES(?1, ?2, ?3)"
                     " ON CONFLICT(name) DO UPDATE SET value = excluded.value, time = excluded.time");
        if (!up) rc = sqlite3_errcode(db_);
        for (size_t i = 0; rc == SQLITE_OK && i < properties.size(); ++i) {
            up.text(1, properties[i].name);
            up.text(2, properties[i].value);
            up.real(3, properties[i].time);
            if (const int step = sqlite3_step(up.s); step != SQLITE_DONE) rc = step;
            sqlite3_reset(up.s);
        }
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return rc;
    error = sqlite3_errmsg(db_);
    std::string ignored;
    exec(db_, "ROLLBACK", ignored);
    return rc;
}

bool AnalyticsStore::readEvents(size_t limit, std::vector<AnalyticsEvent>& out, std::string& error) const {
    Statement q(db_,
                "SELECT time, session, name, parameter, value FROM"
                " (SELECT * FROM events ORDER BY id DESC LIMIT ?1) ORDER BY id");
    if (!q) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    sqlite3_bind_int64(q.s, 1, limit == 0 ? -1 : static_cast<sqlite3_int64>(limit));
    int rc;
    while ((rc = sqlite3_step(q.s)) == SQLITE_ROW)
        out.push_back({sqlite3_column_double(q.s, 0), q.column(1), q.column(2), q.column(3), q.column(4)});
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

bool AnalyticsStore::readProperties(std::vector<UserProperty>& out, std::string& error) const {
    Statement q(db_, "SELECT name, value, time FROM user_properties ORDER BY name");
    if (!q) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(q.s)) == SQLITE_ROW)
        out.push_back({q.column(0), q.column(1), sqlite3_column_double(q.s, 2)});
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

}  // namespace platform
