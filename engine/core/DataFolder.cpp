#include "engine/core/DataFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> gDataDir;
bool gDataDirNamed = false;  // set by setDataDir or the environment: one folder for everything
std::optional<fs::path> gConfigDir, gStateDir;
uint64_t gGeneration = 1;
std::function<bool(DataWriteStep)> gFailureHook;
std::function<int(std::string_view)> gReadFailureHook;

fs::path lookUpDataDir() {
    if (const char* d = std::getenv("MOTOSTUNT_DATA_DIR"); d && *d) {
        gDataDirNamed = true;
        return fs::path(d);
    }
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "motostunt";
    if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".local" / "share" / "motostunt";
    // No home at all (a bare service account): the working directory is the only place we own.
    return fs::current_path() / ".motostunt";
}

// $XDG_<kind>_HOME/motostunt, else ~/<fallback>/motostunt, else the data folder.
fs::path lookUpXdg(const char* variable, const char* fallback) {
    const fs::path& data = dataDir();  // first: it decides whether a folder was named
    if (gDataDirNamed) return data;
    if (const char* x = std::getenv(variable); x && *x && fs::path(x).is_absolute()) return fs::path(x) / "motostunt";
    if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / fallback / "motostunt";
    return data;
}

std::string errnoText(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }

bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// Injected failures look like the system refusing the step, so callers see one kind of error.
bool injected(DataWriteStep step) { return gFailureHook && gFailureHook(step); }

// ".SavedGame.json.tmp-": every temporary of one file starts so, followed by "PID-N".
std::string temporaryPrefix(std::string_view name) {
    std::string p = ".";
    p.append(name).append(".tmp-");
    return p;
}

bool syncFolder(const fs::path& dir, std::string* error) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail(error, errnoText("open folder for sync", errno));
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    if (rc != 0) return fail(error, errnoText("sync folder", err));
    return true;
}

}  // namespace

const fs::path& dataDir() {
    if (!gDataDir) gDataDir = lookUpDataDir();
    return *gDataDir;
}

void setDataDir(fs::path dir) {
    gDataDirNamed = !dir.empty();
    if (dir.empty()) gDataDir.reset();
    else gDataDir = std::move(dir);
    gConfigDir.reset();
    gStateDir.reset();
    ++gGeneration;
}

const fs::path& configDir() {
    if (!gConfigDir) gConfigDir = lookUpXdg("XDG_CONFIG_HOME", ".config");
    return *gConfigDir;
}

const fs::path& stateDir() {
    if (!gStateDir) gStateDir = lookUpXdg("XDG_STATE_HOME", ".local/state");
    return *gStateDir;
}

const fs::path& userFolder(UserFolder folder) {
    switch (folder) {
        case UserFolder::Config: return configDir();
        case UserFolder::State: return stateDir();
        case UserFolder::Data: break;
    }
    return dataDir();
}

std::vector<std::string> moveFromDataFolder(UserFolder to, const std::vector<std::string>& names) {
    std::vector<std::string> moved;
    const fs::path& from = dataDir();
    const fs::path& dir = userFolder(to);
    std::error_code ec;
    if (fs::equivalent(from, dir, ec) || from == dir) return moved;
    for (const std::string& name : names) {
        if (!isValidDataFileName(name)) continue;
        const fs::path old = from / name, now = dir / name;
        if (!fs::is_regular_file(old, ec) || fs::exists(now, ec)) continue;
        fs::create_directories(dir, ec);
        if (ec) {
            log::warning("{} stays in {}: cannot create {} ({})", name, from.string(), dir.string(), ec.message());
            return moved;
        }
        fs::rename(old, now, ec);
        if (ec) {
            // Another file system: copy, and drop the old file only once the copy is whole.
            ec.clear();
            if (!fs::copy_file(old, now, ec) || ec) {
                log::warning("{} stays in {}: {}", name, from.string(), ec.message());
                fs::remove(now, ec);
                continue;
            }
            fs::remove(old, ec);
        }
        log::info("Moved {} from {} to {}", name, from.string(), dir.string());
        moved.push_back(name);
    }
    return moved;
}

uint64_t dataDirGeneration() { return gGeneration; }

bool isValidDataFileName(std::string_view name) {
    // 200 leaves room for the temporary's prefix and suffix within the usual 255-byte name limit.
    if (name.empty() || name.size() > 200) return false;
    if (name.front() == '.') return false;  // ".", "..", hidden files and our temporaries
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

std::optional<fs::path> dataPath(std::string_view name) {
    if (!isValidDataFileName(name)) return std::nullopt;
    return dataDir() / fs::path(std::string(name));
}

DataReadResult readDataFile(std::string_view name, size_t maxBytes) {
    return readUserFile(UserFolder::Data, name, maxBytes);
}

DataReadResult readUserFile(UserFolder folder, std::string_view name, size_t maxBytes) {
    DataReadResult r;
    auto path =
        isValidDataFileName(name) ? std::optional(userFolder(folder) / fs::path(std::string(name))) : std::nullopt;
    if (!path) {
        r.status = DataReadResult::Status::Refused;
        r.error = "file name refused: " + std::string(name);
        return r;
    }
    // O_NONBLOCK: a pipe left in the file's place must not hang the game; regular files ignore it.
    const int injectedErr = gReadFailureHook ? gReadFailureHook(name) : 0;
    int fd = injectedErr ? -1 : ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        int err = injectedErr ? injectedErr : errno;
        r.status = err == ENOENT ? DataReadResult::Status::Missing : DataReadResult::Status::Unreadable;
        r.error = errnoText("open", err);
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.status = DataReadResult::Status::Failed;
        r.error = "not a regular file";
        ::close(fd);
        return r;
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        r.status = DataReadResult::Status::TooLarge;
        r.error = "file of " + std::to_string(st.st_size) + " bytes is over the limit of " + std::to_string(maxBytes);
        ::close(fd);
        return r;
    }
    // Read to the end rather than trusting st_size: the file may change under us. The buffer keeps
    // one spare byte so reaching the end needs no extra read in the usual case.
    r.text.resize(static_cast<size_t>(st.st_size) + 1);
    size_t got = 0;
    for (;;) {
        if (got == r.text.size()) r.text.resize(r.text.size() * 2);
        ssize_t n = ::read(fd, r.text.data() + got, r.text.size() - got);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            r.status = DataReadResult::Status::Unreadable;
            r.error = errnoText("read", errno);
            r.text.clear();
            ::close(fd);
            return r;
        }
        got += static_cast<size_t>(n);
        if (got > maxBytes) {
            r.status = DataReadResult::Status::TooLarge;
            r.error = "file grew over the limit of " + std::to_string(maxBytes) + " bytes while reading";
            r.text.clear();
            ::close(fd);
            return r;
        }
    }
    ::close(fd);
    r.text.resize(got);
    r.status = DataReadResult::Status::Ok;
    return r;
}

bool writeDataFile(std::string_view name, std::string_view contents, std::string* error) {
    return writeUserFile(UserFolder::Data, name, contents, error);
}

bool writeUserFile(UserFolder folder, std::string_view name, std::string_view contents, std::string* error) {
    if (!isValidDataFileName(name)) return fail(error, "file name refused: " + std::string(name));
    const fs::path& dir = userFolder(folder);
    const auto path = std::optional(dir / fs::path(std::string(name)));
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return fail(error, "create folder: " + ec.message());

    // Unique per process and per call, so two writers never share a temporary.
    static std::atomic<uint64_t> counter{0};
    // (Built by appending: GCC 12 at -O3 warns falsely about a chain of string operator+.)
    std::string tmpName = temporaryPrefix(name);
    tmpName.append(std::to_string(::getpid())).append("-");
    tmpName.append(std::to_string(counter++));
    fs::path tmp = dir / tmpName;

    if (injected(DataWriteStep::Open)) return fail(error, "open temporary: injected failure");
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return fail(error, errnoText("open temporary", errno));
    FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return fail(error, errnoText("open temporary", err));
    }
    auto abandon = [&](std::string why) {
        std::fclose(f);
        ::unlink(tmp.c_str());
        return fail(error, std::move(why));
    };

    if (injected(DataWriteStep::Write)) return abandon("write: injected failure");
    if (!contents.empty() && std::fwrite(contents.data(), 1, contents.size(), f) != contents.size())
        return abandon(errnoText("write", errno));
    if (injected(DataWriteStep::Flush)) return abandon("flush: injected failure");
    if (std::fflush(f) != 0) return abandon(errnoText("flush", errno));
    if (injected(DataWriteStep::Sync)) return abandon("sync: injected failure");
    if (::fsync(::fileno(f)) != 0) return abandon(errnoText("sync", errno));
    if (std::fclose(f) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return fail(error, errnoText("close temporary", err));
    }

    if (injected(DataWriteStep::Rename)) {
        ::unlink(tmp.c_str());
        return fail(error, "rename: injected failure");
    }
    if (::rename(tmp.c_str(), path->c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return fail(error, errnoText("rename", err));
    }
    // From here the new content is in place; a failed folder sync only means the rename may not
    // survive a power cut, which the caller still hears about.
    if (injected(DataWriteStep::SyncFolder)) return fail(error, "sync folder: injected failure");
    return syncFolder(dir, error);
}

bool deleteDataFile(std::string_view name, std::string* error) {
    auto path = dataPath(name);
    if (!path) return fail(error, "file name refused: " + std::string(name));
    struct stat st {};
    if (::lstat(path->c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        return fail(error, errnoText("stat", errno));
    }
    if (S_ISDIR(st.st_mode)) return fail(error, "a folder stands in the file's place");
    if (::unlink(path->c_str()) != 0 && errno != ENOENT) return fail(error, errnoText("delete", errno));
    return true;
}

bool dataFileExists(std::string_view name) {
    auto path = dataPath(name);
    if (!path) return false;
    struct stat st {};
    return ::stat(path->c_str(), &st) == 0;
}

int removeStaleTemporaries(std::string_view name) {
    if (!isValidDataFileName(name)) return 0;
    const std::string prefix = temporaryPrefix(name);
    int removed = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dataDir(), ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file.rfind(prefix, 0) != 0) continue;
        // A writer that is still running owns its temporary (kill(pid, 0) fails with ESRCH only
        // when no such process exists).
        const std::string rest = file.substr(prefix.size());
        char* end = nullptr;
        const long pid = std::strtol(rest.c_str(), &end, 10);
        if (pid > 0 && end && *end == '-' && pid != ::getpid() &&
            (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH))
            continue;
        std::error_code rm;
        if (it->is_regular_file(rm) && fs::remove(it->path(), rm)) ++removed;
    }
    return removed;
}

void setDataWriteFailureHook(std::function<bool(DataWriteStep)> hook) { gFailureHook = std::move(hook); }

void setDataReadFailureHook(std::function<int(std::string_view)> hook) { gReadFailureHook = std::move(hook); }

}  // namespace engine
