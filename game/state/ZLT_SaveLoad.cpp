#include "game/state/ZLT_SaveLoad.h"

#include "engine/core/DataFolder.h"
#include "engine/core/Log.h"
#include "engine/core/Sha256.h"
#include "game/state/SaveDataJson.h"

namespace game {

namespace {

SaveData& instance() {
    if (!SaveData::Instance) SaveData::Instance = std::make_unique<SaveData>();
    return *SaveData::Instance;
}

}  // namespace

std::string ZLT_SaveLoad::GetSavePath() { return (engine::dataDir() / kFileName).string(); }

SaveData ZLT_SaveLoad::SaveObjectCreator() {
    const SaveData& d = instance();
    return SaveData(d.Level, d.Coins, d.players, d.volume, d.buttonPress, d.controlSelect, d.rateUs);
}

std::string ZLT_SaveLoad::SaveObjectJSON() { return SaveDataToJson(SaveObjectCreator()); }

std::string ZLT_SaveLoad::HashGenerator(std::string_view saveContent) { return engine::sha256Hex(saveContent); }

bool ZLT_SaveLoad::SaveProgress() {
    SaveData& d = instance();
    d.hashOfSaveData = HashGenerator(SaveObjectJSON());
    std::string error;
    if (engine::writeDataFile(kFileName, SaveDataToJson(d), &error)) return true;
    engine::log::error("Save failed --> {}: {}", GetSavePath(), error);
    return false;
}

void ZLT_SaveLoad::LoadProgress() {
    SaveData& d = instance();
    engine::DataReadResult file = engine::readDataFile(kFileName, kMaxFileBytes);
    if (file.status == engine::DataReadResult::Status::Missing) {
        engine::log::info("New Game Creation Successful --> {}", GetSavePath());
        SaveProgress();
        return;
    }

    bool intact = false;
    if (file.ok()) {
        std::string error;
        if (SaveDataFromJson(file.text, d, error))
            intact = HashGenerator(SaveObjectJSON()) == d.hashOfSaveData;
        else
            engine::log::info("Save file unusable --> {}: {}", GetSavePath(), error);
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
