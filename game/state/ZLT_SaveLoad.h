#pragma once
// Writes SaveData::Instance to "SavedGame.json" in the data folder, stamped with the SHA-256 of
// its own text (stamp field empty), and on loading starts afresh when the stamp does not match.
//
// Beyond a hand-edited file, anything that cannot be trusted (not JSON, not UTF-8, a member of the
// wrong type or outside its range even with a matching stamp, over 1 MB, a folder in its place)
// resets the same way, with the same warning. A file the system will not let us read (permission,
// an I/O error) is not untrustworthy, only out of reach: it is left as it is, the run plays on in
// memory and saves nothing, with one warning. Every write is the data folder's atomic replace: a
// crash mid-save keeps the old file, and the temporaries such a crash leaves are removed at load.
#include <cstddef>
#include <string>
#include <string_view>

#include "game/state/SaveData.h"

namespace game {

class ZLT_SaveLoad {
public:
    static constexpr std::string_view kFileName = "SavedGame.json";
    static constexpr size_t kMaxFileBytes = 1 << 20;  // a real save is well under 10 kB

    // Stamps SaveData::Instance and replaces the file. False when it could not be written (or no
    // record is loaded): the error is logged, the record in memory is kept and the game goes on.
    static bool SaveProgress();
    // Reads the file into SaveData::Instance (created first when absent), resets on a bad stamp or
    // an unusable file, writes the initial record when there is no file.
    static void LoadProgress();
    // Deletes the file if it exists; nothing else.
    static void DeleteProgress();
    // A copy of SaveData::Instance with the stamp left empty.
    static SaveData SaveObjectCreator();
    // The indented JSON of SaveObjectCreator(): the text that is stamped.
    static std::string SaveObjectJSON();
    // SHA-256 of the text as 64 lower-case hex digits.
    static std::string HashGenerator(std::string_view saveContent);

private:
    static std::string GetSavePath();
};

}  // namespace game
