/*
 * Hooks the gameplay code into the engine: its component types, the controller's authoring check,
 * the choice of level roots to leave unbuilt, and a global reset.
 */
#include "game/gameplay/RegisterGameplayTypes.h"

#include "engine/core/AuthoringCheck.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/GlobalState.h"
#include "engine/core/Reflect.h"
#include "game/gameplay/UnplayedLevels.h"
#include "game/gameplay/ZLT_GameController.h"
#include "game/records/LevelBestTimes.h"
#include "game/records/RideRecorder.h"
#include "game/records/RideReplay.h"

namespace game {

void registerGameplayTypes() {
    engine::registerComponent<ZLT_GameController>();
    engine::addAuthoringCheck(&ZLT_GameController::checkAuthoring);
    // The function itself is handed over, so the level that counts is the one current when it is
    // called, not at registration.
    engine::setUnbuiltRoots(&unplayedLevelRoots);
    engine::registerComponent<RideRecorder>();
    engine::registerComponent<RideReplay>();
    engine::registerComponent<LevelBestTimes>();
    engine::addGlobalReset("the running gameplay controller", [] { ZLT_GameController::_gameController.reset(); });
}

}  // namespace game
