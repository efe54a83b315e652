#include "game/Game.h"

#include "game/bike/BikeTypes.h"

namespace game {

void registerGameTypes() {
    // Each subsystem adds its registration call here as it lands.
    registerBikeTypes();
}

}  // namespace game
