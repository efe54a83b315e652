/*
 * Gathers the registration calls of the engine's modules and of the game's own modules behind two
 * functions. The wider one runs the engine's groups first and then calls the narrower one, so a
 * caller needs one or the other, not both.
 */
#include "game/Game.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioComponents.h"
#include "engine/core/Device.h"
#include "engine/core/Reflect.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UiComponents.h"
#include "game/ads/RegisterAdsTypes.h"
#include "game/bike/BikeTypes.h"
#include "game/frontend/RegisterFrontendTypes.h"
#include "game/gameplay/RegisterGameplayTypes.h"
#include "game/level_objects/LevelObjectTypes.h"
#include "game/rider/RiderTypes.h"
#include "game/state/StateGlobals.h"

namespace game {

void registerGameTypes() {
    registerStateGlobals();
    registerBikeTypes();
    registerGameplayTypes();
    registerLevelObjectTypes();
    registerAdsAndServiceTypes();
    registerRiderTypes();
    registerFrontendTypes();
}

// A new engine module's registration belongs here; a new game module's belongs in
// registerGameTypes, which this ends with.
void registerAllTypes() {
    engine::registerCoreComponents();
    engine::registerDeviceGlobals();
    engine::registerPhysicsComponents();
    engine::registerAnimComponents();
    engine::registerAudioComponents();
    engine::registerRenderComponents();
    engine::registerUiComponents();
    registerGameTypes();
}

}  // namespace game
