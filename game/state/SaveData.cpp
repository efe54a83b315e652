#include "game/state/SaveData.h"

namespace game {

SaveData::SaveData(int Level, int Coins, std::vector<PlayerSaveableAttributes> players, float volume,
                   float buttonPress, int controlSelect, int rateUs)
    : Level(Level),
      Coins(Coins),
      players(std::move(players)),
      volume(volume),
      buttonPress(buttonPress),
      controlSelect(controlSelect),
      rateUs(rateUs) {}

}  // namespace game
