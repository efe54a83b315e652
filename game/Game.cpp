#include "game/Game.h"

namespace game {

void registerGameTypes() {
    // Each subsystem adds its registration call here as it lands.
}

}  // namespace game
