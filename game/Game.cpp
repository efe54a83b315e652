#include "game/Game.h"

#include "game/gameplay/RegisterGameplayTypes.h"

namespace game {

void registerGameTypes() {
    // Each subsystem adds its registration call here as it lands.
    registerGameplayTypes();
}

}  // namespace game
