#pragma once
// The saved steering choice (SaveData::controlSelect): 0 on-screen steering, 1 tilt. A save edited
// by hand can carry any number (the stamp is no secret), so readers take it through this check.
#include "engine/core/Log.h"

namespace game {

inline constexpr int kControlChoices = 2;  // on-screen, tilt
inline constexpr int kDefaultControlChoice = 0;

inline int ValidControlChoice(int saved) {
    if (saved >= 0 && saved < kControlChoices) return saved;
    engine::log::warning("controlSelect {} is not a steering choice; using on-screen steering", saved);
    return kDefaultControlChoice;
}

}  // namespace game
