#include "game/state/ZLT_SaveLoad.h"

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
    std::string error;
    if (engine::writeDataFile(kFileName, SaveDataToJson(d), &error)) return true;
    engine::log::error("Save failed --> {}: {}", GetSavePath(), error);
    return false;
}

void ZLT_SaveLoad::LoadProgress() {
    if (!SaveData::Instance) SaveData::Instance = std::make_unique<SaveData>();
    SaveData& d = *SaveData::Instance;
    gKeepFileUntouched = false;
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
        else intact = true;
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
    std::string error;
    if (!engine::deleteDataFile(kFileName, &error))
        engine::log::error("Save file could not be deleted --> {}: {}", GetSavePath(), error);
}

}  // namespace game
