#include "game/level_objects/coinController.h"

#include <string>

#include "game/state/SaveData.h"

namespace game {

void coinController::Update_UI() {
    engine::Text* label = coinText.get();
    if (!label || !SaveData::Instance) return;  // no save loaded yet: keep the authored text
    label->text = std::to_string(SaveData::Instance->Coins);
}

}  // namespace game
