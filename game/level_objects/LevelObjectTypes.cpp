#include "game/level_objects/LevelObjectTypes.h"

#include "engine/core/Reflect.h"
#include "engine/tween/TweenAnimation.h"
#include "game/level_objects/CarDestroyer.h"
#include "game/level_objects/FinishPointer.h"
#include "game/level_objects/Motion.h"
#include "game/level_objects/Point.h"
#include "game/level_objects/SetActive.h"
#include "game/level_objects/carScript.h"
#include "game/level_objects/checkPoint.h"
#include "game/level_objects/coinController.h"
#include "game/level_objects/positionReset.h"
#include "game/rider/bikeStunts.h"

namespace game {

void registerLevelObjectTypes() {
    engine::registerComponent<checkPoint>("checkPoint");
    engine::registerComponent<Motion>("Motion");
    engine::registerComponent<Point>("Point");
    engine::registerComponent<coinController>("coinController");
    engine::registerComponent<positionReset>("positionReset");
    engine::registerComponent<carScript>("carScript");
    engine::registerComponent<CarDestroyer>("CarDestroyer");
    engine::registerComponent<bikeStunts>("bikeStunts");
    engine::registerComponent<FinishPointer>("FinishPointer");
    engine::registerComponent<SetActive>("SetActive");
    // The fall notice's wobble; the engine registers nothing of the tweening package itself.
    engine::registerComponent<engine::TweenAnimation>("TweenAnimation");
}

}  // namespace game
