#pragma once
// The persistent data folder: per user, survives restarts, holds the save file and preferences.
//
// Located once: the folder set by setDataDir (the command line's --data-dir), else
// $MOTOSTUNT_DATA_DIR, else $XDG_DATA_HOME/motostunt, else ~/.local/share/motostunt.
//
// Files are named by a single plain name ("SavedGame.json"). A name that could reach outside the
// folder is refused: empty, "." or "..", containing '/', '\\' or a NUL byte, or starting with
// '.' (the folder's own temporaries use that prefix), or longer than 200 bytes. Nothing in here
// throws.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

const std::filesystem::path& dataDir();
// Redirects the folder (command line, tests, scenarios); an empty path goes back to the look-up.
void setDataDir(std::filesystem::path dir);
// Bumped by every setDataDir, so caches of folder content (preferences) know to reload.
uint64_t dataDirGeneration();

// The player's other folders. Both are the data folder itself when that was named (setDataDir,
// $MOTOSTUNT_DATA_DIR), so one folder holds everything; otherwise
//   config: $XDG_CONFIG_HOME/motostunt, else ~/.config/motostunt  (preferences, bindings)
//   state:  $XDG_STATE_HOME/motostunt, else ~/.local/state/motostunt  (the log)
enum class UserFolder { Data, Config, State };
const std::filesystem::path& configDir();
const std::filesystem::path& stateDir();
const std::filesystem::path& userFolder(UserFolder folder);

// Moves each named file from the data folder into `to` when it is only in the data folder (files
// of older versions). A file already in both places stays in both; nothing is ever deleted
// without its copy in place. Returns the names moved; failures are logged and skipped.
std::vector<std::string> moveFromDataFolder(UserFolder to, const std::vector<std::string>& names);

bool isValidDataFileName(std::string_view name);
// The file's path inside the folder, or nothing when the name is refused.
std::optional<std::filesystem::path> dataPath(std::string_view name);

struct DataReadResult {
    enum class Status {
        Ok,
        Missing,   // no such file
        Refused,   // the name would leave the folder
        TooLarge,  // larger than the caller's limit; nothing was read
        // The file is there but the system would not give its bytes (permission, an I/O error):
        // it may well be intact, so callers must not treat it as broken and write over it.
        Unreadable,
        Failed,  // not a regular file
    };
    Status status = Status::Failed;
    std::string text;   // the whole content when Ok
    std::string error;  // why, when not Ok
    bool ok() const { return status == Status::Ok; }
};

// Reads the whole file, refusing anything larger than maxBytes.
DataReadResult readDataFile(std::string_view name, size_t maxBytes = SIZE_MAX);
DataReadResult readUserFile(UserFolder folder, std::string_view name, size_t maxBytes = SIZE_MAX);

// Replaces the whole file atomically and durably: a temporary file in the same folder is written,
// flushed and synced, then renamed over the old one, and the folder is synced so the rename
// itself survives a power cut. On any failure the old content stays whole and the temporary is
// removed. Creates the folder when it is missing. `error` (optional) receives the reason.
bool writeDataFile(std::string_view name, std::string_view contents, std::string* error = nullptr);
bool writeUserFile(UserFolder folder, std::string_view name, std::string_view contents, std::string* error = nullptr);

// Deletes a regular file (a folder in its place is left alone and reported). Missing is success.
bool deleteDataFile(std::string_view name, std::string* error = nullptr);
bool dataFileExists(std::string_view name);

// Removes temporaries that an interrupted writeDataFile(name) left behind (a kill during a save),
// except those of processes still running. Returns how many were removed.
int removeStaleTemporaries(std::string_view name);

// The steps of writeDataFile, in order, for the failure hook below.
enum class DataWriteStep { Open, Write, Flush, Sync, Rename, SyncFolder };
// Test hook: called before each step; returning true makes that step fail as if the system had
// refused it (a full disk, a crash). Pass an empty function to remove it.
void setDataWriteFailureHook(std::function<bool(DataWriteStep)> hook);
// Test hook: an errno (EACCES, EIO) that opening the named file for reading fails with, or 0.
// Root ignores file permissions, so tests cannot count on chmod for this.
void setDataReadFailureHook(std::function<int(std::string_view name)> hook);

}  // namespace engine
