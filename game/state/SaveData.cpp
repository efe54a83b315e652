#include "game/state/SaveData.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>

namespace game {

SaveData::SaveData(int Level, int Coins, std::vector<PlayerSaveableAttributes> players, float volume, float buttonPress,
                   int controlSelect, int rateUs)
    : Level(Level),
      Coins(Coins),
      players(std::move(players)),
      volume(volume),
      buttonPress(buttonPress),
      controlSelect(controlSelect),
      rateUs(rateUs) {}

std::string SaveData::OutOfRange() const {
    if (Level < 1 || Level > kMaxLevel) return fmt::format("Level {} is outside 1 .. {}", Level, kMaxLevel);
    if (Coins < 0) return fmt::format("Coins {} is below 0", Coins);
    if (players.size() > kMaxPlayers) return fmt::format("{} players is more than {}", players.size(), kMaxPlayers);
    // Written as "not inside" so that a NaN (which no comparison holds for) is refused as well.
    if (!(volume >= 0 && volume <= 1)) return fmt::format("volume {} is outside 0 .. 1", volume);
    if (!(buttonPress >= 0 && buttonPress <= 1)) return fmt::format("buttonPress {} is outside 0 .. 1", buttonPress);
    if (controlSelect != 0 && controlSelect != 1)
        return fmt::format("controlSelect {} is neither 0 nor 1", controlSelect);
    if (rateUs != 0 && rateUs != 1) return fmt::format("rateUs {} is neither 0 nor 1", rateUs);
    return {};
}

int SaveData::CoinsAfter(int balance, int64_t amount) {
    // Both operands fit in 33 bits, so the sum is exact in 64.
    return static_cast<int>(std::clamp<int64_t>(int64_t{balance} + amount, 0, INT_MAX));
}

}  // namespace game
