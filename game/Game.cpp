#include "game/Game.h"

#include "game/bike/BikeTypes.h"
#include "game/gameplay/RegisterGameplayTypes.h"

namespace game {

void registerGameTypes() {
    // Each subsystem adds its registration call here as it lands.
    registerBikeTypes();
    registerGameplayTypes();
}

}  // namespace game
