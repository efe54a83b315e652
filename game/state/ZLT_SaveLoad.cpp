#include "game/state/ZLT_SaveLoad.h"

#include <filesystem>
#include <optional>

#include "engine/core/DataFolder.h"
#include "engine/core/Log.h"
#include "engine/core/Sha256.h"
#include "game/state/SaveDataJson.h"

namespace game {

namespace {

const SaveData kEmpty{};

// Set while the file on disk could not be read (permission, I/O error): it may hold the player's
// progress, so this run plays on in memory and never writes over it.
bool gKeepFileUntouched = false;

// Reading with no record loaded sees the initial values; writing needs a record (see SaveProgress).
const SaveData& current() { return SaveData::Instance ? *SaveData::Instance : kEmpty; }

// The text the save file is known to hold, from this run's last load or write of it. Saving the
// same text again (a scene's set-up re-applying a setting, the first save of a new game followed
// by its controls' set-up) would only sync the same bytes to disk once more. The file's path, size
// and modification time say that nobody has changed or removed it since.
struct StoredSave {
    std::string path, text;
    std::filesystem::file_time_type written{};

    static std::optional<std::filesystem::file_time_type> stamp(const std::string& path, size_t size) {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(path, ec);
        if (ec || bytes != size) return std::nullopt;
        const auto time = std::filesystem::last_write_time(path, ec);
        if (ec) return std::nullopt;
        return time;
    }
    void remember(const std::string& savedPath, std::string savedText) {
        const auto time = stamp(savedPath, savedText.size());
        if (!time) return forget();
        path = savedPath;
        text = std::move(savedText);
        written = *time;
    }
    void forget() { path.clear(), text.clear(); }
    bool holds(const std::string& savePath, const std::string& saveText) const {
        if (path.empty() || path != savePath || text != saveText) return false;
        const auto time = stamp(savePath, saveText.size());
        return time && *time == written;
    }
};
StoredSave gStored;

}  // namespace

std::string ZLT_SaveLoad::GetSavePath() { return (engine::dataDir() / kFileName).string(); }

SaveData ZLT_SaveLoad::SaveObjectCreator() {
    const SaveData& d = current();
    return SaveData(d.Level, d.Coins, d.players, d.volume, d.buttonPress, d.controlSelect, d.rateUs);
}

std::string ZLT_SaveLoad::SaveObjectJSON() { return SaveDataToJson(SaveObjectCreator()); }

std::string ZLT_SaveLoad::HashGenerator(std::string_view saveContent) { return engine::sha256Hex(saveContent); }

bool ZLT_SaveLoad::SaveProgress() {
    if (!SaveData::Instance) {
        // Writing a made-up initial record here would wipe the player's progress on disk.
        engine::log::error("Save skipped --> {}: no progress record is loaded", GetSavePath());
        return false;
    }
    if (gKeepFileUntouched) return false;  // said once, at load
    SaveData& d = *SaveData::Instance;
    d.hashOfSaveData = HashGenerator(SaveObjectJSON());
    std::string text = SaveDataToJson(d);
    const std::string path = GetSavePath();
    if (gStored.holds(path, text)) return true;
    gStored.forget();
    std::string error;
    if (engine::writeDataFile(kFileName, text, &error)) {
        gStored.remember(path, std::move(text));
        return true;
    }
    engine::log::error("Save failed --> {}: {}", path, error);
    return false;
}

void ZLT_SaveLoad::LoadProgress() {
    if (!SaveData::Instance) SaveData::Instance = std::make_unique<SaveData>();
    SaveData& d = *SaveData::Instance;
    gKeepFileUntouched = false;
    gStored.forget();
    engine::removeStaleTemporaries(kFileName);
    engine::DataReadResult file = engine::readDataFile(kFileName, kMaxFileBytes);
    if (file.status == engine::DataReadResult::Status::Unreadable) {
        // An I/O error is not a modification: the progress in that file is not ours to discard.
        gKeepFileUntouched = true;
        engine::log::warning("Save file could not be read --> {}: {}; playing on without saving", GetSavePath(),
                             file.error);
        return;
    }
    if (file.status == engine::DataReadResult::Status::Missing) {
        engine::log::info("New Game Creation Successful --> {}", GetSavePath());
        SaveProgress();
        return;
    }

    bool intact = false;
    if (file.ok()) {
        std::string error;
        if (!SaveDataFromJson(file.text, d, error))
            engine::log::info("Save file unusable --> {}: {}", GetSavePath(), error);
        else if (HashGenerator(SaveObjectJSON()) != d.hashOfSaveData) intact = false;
        else if (const std::string why = d.OutOfRange(); !why.empty())
            engine::log::info("Save file unusable --> {}: {}", GetSavePath(), why);
        else {
            intact = true;
            gStored.remember(GetSavePath(), std::move(file.text));
        }
    } else {
        engine::log::info("Save file unusable --> {}: {}", GetSavePath(), file.error);
    }

    if (!intact) {
        // Assigned in place rather than replacing the pointer, so nothing holding the record dangles.
        d = SaveData();
        DeleteProgress();
        SaveProgress();
        engine::log::warning("Save file modification detected, Resetting your progress !");
    }
    engine::log::info("Game Load Successful --> {}", GetSavePath());
}

void ZLT_SaveLoad::DeleteProgress() {
    gStored.forget();
    std::string error;
    if (!engine::deleteDataFile(kFileName, &error))
        engine::log::error("Save file could not be deleted --> {}: {}", GetSavePath(), error);
}

}  // namespace game
