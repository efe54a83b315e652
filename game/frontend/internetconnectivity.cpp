#include "game/frontend/internetconnectivity.h"

#include "engine/core/Device.h"
#include "engine/core/SceneObject.h"
#include "game/frontend/FrontendServices.h"

namespace game {

void internetconnectivity::onEnable() {
    if (!engine::Device::online() || !frontend_services::RewardedReady()) object().setActive(false);
}

}  // namespace game
