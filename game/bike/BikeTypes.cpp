/*
 * Passes each bike component type to the engine's registration template, which is why this source
 * needs all their full headers while callers see a single function.
 */
#include "game/bike/BikeTypes.h"

#include "engine/core/Reflect.h"
#include "game/bike/BikeAudio.h"
#include "game/bike/BikeController.h"
#include "game/bike/BikeSkid.h"
#include "game/bike/SkidMarksDestr.h"
#include "game/bike/SpeedoMeter.h"
#include "game/bike/camSwitcher.h"
#include "game/bike/controlHub.h"
#include "game/bike/keyboardControls.h"
#include "game/bike/mobileControls.h"

namespace game {

void registerBikeTypes() {
    engine::registerComponent<controlHub>();
    engine::registerComponent<keyboardControls>();
    engine::registerComponent<mobileControls>();
    engine::registerComponent<BikeController>();
    engine::registerComponent<camSwitcher>();
    engine::registerComponent<BikeAudio>();
    engine::registerComponent<BikeSkid>();
    // BikeSkid also adds this one in code when a copied template lacks it.
    engine::registerComponent<SkidMarksDestr>();
    engine::registerComponent<SpeedoMeter>();
}

}  // namespace game
