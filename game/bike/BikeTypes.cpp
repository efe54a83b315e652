#include "game/bike/BikeTypes.h"

#include "engine/core/Reflect.h"
#include "game/bike/BikeController.h"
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
}

}  // namespace game
