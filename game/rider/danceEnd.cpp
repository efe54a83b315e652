#include "game/rider/danceEnd.h"

#include "engine/core/Log.h"
#include "game/state/GameManager.h"

namespace game {

void danceEnd::activeBike() {
    const int i = GameManager::Instance().CurrentPlayer;
    // An index outside the lists would read past them: report it and dress nothing.
    if (i < 0 || static_cast<size_t>(i) >= bikes.size() || static_cast<size_t>(i) >= materials.size()) {
        engine::log::warning("danceEnd on '{}': no showcase bike or colour for bike {}", object().name, i);
        return;
    }
    if (auto* bike = bikes[static_cast<size_t>(i)].get()) bike->setActive(true);
    if (auto* r = meshRenderer.get()) r->material.color = materials[static_cast<size_t>(i)];
}

}  // namespace game
