#pragma once
// The ad placements every caller of the ad mediator names. 4 and 6 have no name; a value without
// a switch of its own is always allowed (AdsRemoteConfigManager::CanShowInterstitialAd).
#include <cstdint>

#include "engine/core/Reflect.h"

namespace game {

enum class PlaceholderName : int32_t {
    MainMenu = 0,
    ModeSelection = 1,
    LevelSelection = 2,
    PlayerSelection1 = 3,
    LoadingScreen1 = 5,
    Gameplay = 7,
    OnPause = 8,
    OnComplete = 9,
    OnFailed = 10,
    onReward = 11,
    Native = 12,
};
ENGINE_ENUM(PlaceholderName, MainMenu, ModeSelection, LevelSelection, PlayerSelection1, LoadingScreen1, Gameplay,
            OnPause, OnComplete, OnFailed, onReward, Native)

}  // namespace game
