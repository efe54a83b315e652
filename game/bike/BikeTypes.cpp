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
    engine::registerComponent<controlHub>("controlHub");
    engine::registerComponent<keyboardControls>("keyboardControls");
    engine::registerComponent<mobileControls>("mobileControls");
    engine::registerComponent<BikeController>("BikeController");
    engine::registerComponent<camSwitcher>("camSwitcher");
    engine::registerComponent<BikeAudio>("BikeAudio");
    engine::registerComponent<BikeSkid>("BikeSkid");
    engine::registerComponent<SkidMarksDestr>("SkidMarksDestr");
    engine::registerComponent<SpeedoMeter>("SpeedoMeter");
}

}  // namespace game
