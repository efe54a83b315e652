/*
 * Makes the level-object components known to the engine in one function, which has to run before
 * anything relies on these types through reflection. It works in two passes: component types are
 * registered first, then the authoring checks some of them provide are added as member-function
 * pointers. The checks are handed over here, not called. A new component needs its own line in the
 * first pass, and a second one further down if it has a check.
 */
#include "game/level_objects/LevelObjectTypes.h"

#include "engine/core/AuthoringCheck.h"
#include "engine/core/Reflect.h"
#include "engine/tween/TweenAnimation.h"
#include "game/level_objects/BikeWatchdog.h"
#include "game/level_objects/CarDestroyer.h"
#include "game/level_objects/EnableDisableHelpers.h"
#include "game/level_objects/FinishPointer.h"
#include "game/level_objects/GameTutorial.h"
#include "game/level_objects/Motion.h"
#include "game/level_objects/ObjectRotator.h"
#include "game/level_objects/Point.h"
#include "game/level_objects/SetActive.h"
#include "game/level_objects/SoundPlayTime.h"
#include "game/level_objects/TutorialStep.h"
#include "game/level_objects/activeObject.h"
#include "game/level_objects/carScript.h"
#include "game/level_objects/checkPoint.h"
#include "game/level_objects/coinController.h"
#include "game/level_objects/deactiveTimed.h"
#include "game/level_objects/positionReset.h"
#include "game/level_objects/rotate.h"
#include "game/rider/bikeStunts.h"

namespace game {

void registerLevelObjectTypes() {
    // The type is the whole argument, so a component's saved fields and callable methods are
    // described in its own reflect template, not here.
    engine::registerComponent<checkPoint>();
    engine::registerComponent<Motion>();
    engine::registerComponent<Point>();
    engine::registerComponent<coinController>();
    engine::registerComponent<positionReset>();
    engine::registerComponent<BikeWatchdog>();
    engine::registerComponent<carScript>();
    engine::registerComponent<CarDestroyer>();
    // Kept in the rider's folder, but Motion looks for it above the collider that enters a ramp
    // and does nothing without it.
    engine::registerComponent<bikeStunts>();
    engine::registerComponent<FinishPointer>();
    engine::registerComponent<SetActive>();
    engine::registerComponent<deactiveTimed>();
    engine::registerComponent<activeObject>();
    engine::registerComponent<EnableDisableHelpers>();
    engine::registerComponent<rotate>();
    engine::registerComponent<ObjectRotator>();
    engine::registerComponent<SoundPlayTime>();
    engine::registerComponent<GameTutorial>();
    engine::registerComponent<TutorialStep>();
    // Registering a type does not add its check. Point, SetActive and carScript, for example,
    // declare none and so have no line here.
    engine::addAuthoringCheck(&checkPoint::checkAuthoring);
    engine::addAuthoringCheck(&Motion::checkAuthoring);
    engine::addAuthoringCheck(&activeObject::checkAuthoring);
    engine::addAuthoringCheck(&SoundPlayTime::checkAuthoring);
    engine::addAuthoringCheck(&GameTutorial::checkAuthoring);
    engine::addAuthoringCheck(&TutorialStep::checkAuthoring);
    engine::addAuthoringCheck(&deactiveTimed::checkAuthoring);
    // The fall notice's wobble; the engine registers nothing of the tweening package itself.
    engine::registerComponent<engine::TweenAnimation>();
}

}  // namespace game
