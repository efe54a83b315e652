#include "game/Game.h"

#include "game/bike/BikeTypes.h"
#include "game/gameplay/RegisterGameplayTypes.h"
#include "game/level_objects/LevelObjectTypes.h"

namespace game {

void registerGameTypes() {
    // Each subsystem adds its registration call here as it lands.
    registerBikeTypes();
    registerGameplayTypes();
    registerLevelObjectTypes();
}

}  // namespace game
