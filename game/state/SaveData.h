#pragma once
// The player's progress and settings: one record, one loaded instance, written whole by
// ZLT_SaveLoad after every change. Field order is the file's member order and feeds its stamp.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/state/PlayerSaveableAttributes.h"

namespace game {

class SaveData {
public:
    int Level = 1;  // highest level unlocked
    int Coins = 0;  // coin balance
    std::vector<PlayerSaveableAttributes>
        players;                 // garage bikes in catalogue order; empty until the first garage visit
    std::string hashOfSaveData;  // the stamp written at each save
    float volume = 0.4f;         // music and ambient volume, 0 .. 1
    float buttonPress = 1.0f;    // button-press sound volume, 0 .. 1
    int controlSelect = 0;       // 0: on-screen steering, 1: tilt
    int rateUs = 0;              // 1 once the store page was opened from the rate prompt

    // The loaded record. Replaced only by a fresh start-up load or the main menu's reset.
    static inline std::unique_ptr<SaveData> Instance;

    SaveData() = default;
    // Every field but the stamp, which stays empty: the copy that is hashed.
    SaveData(int Level, int Coins, std::vector<PlayerSaveableAttributes> players, float volume, float buttonPress,
             int controlSelect, int rateUs);

    bool operator==(const SaveData&) const = default;

    // What a save may hold. A stamped file outside these (made by hand with a recomputed stamp)
    // is reset like a tampered one, so no later arithmetic starts from a wrapped or absurd value.
    static constexpr int kMaxLevel = 10000;      // far beyond any level catalogue
    static constexpr size_t kMaxPlayers = 1000;  // garage bikes
    // Empty when every field is in range, else which field is not and why.
    std::string OutOfRange() const;

    // The balance after adding `amount` (negative when spending), held to 0 .. INT_MAX: a long
    // career or a hand-made balance never wraps and never goes below zero.
    static int CoinsAfter(int balance, int64_t amount);

    template <class V> void reflect(V& v) {
        v.field("Level", Level);
        v.field("Coins", Coins);
        v.field("players", players);
        v.field("hashOfSaveData", hashOfSaveData);
        v.field("volume", volume);
        v.field("buttonPress", buttonPress);
        v.field("controlSelect", controlSelect);
        v.field("rateUs", rateUs);
    }
};

}  // namespace game
