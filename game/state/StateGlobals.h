#pragma once
// Makes the game state reachable by name for scenarios and inspect: "GameManager.CurrentLevel",
// {"call": "GameManager.GameLoose", "args": [0]}, "SaveData.Coins", "SaveData.players.0.Locked",
// {"call": "ZLT_SaveLoad.SaveProgress"}. app/ calls this once at start-up.
namespace game {

void registerStateGlobals();

}  // namespace game
