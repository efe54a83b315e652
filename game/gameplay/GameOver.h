#pragma once
// One failure reason for the level-failed panel. Index 0 is the countdown running out.
#include <memory>
#include <string>

#include "engine/render/UiDrawList.h"

namespace game {

struct GameOver {
    std::shared_ptr<engine::UiTexture> Icon;  // goes into Game_Dialogues.GameOverLogo
    std::string Reason;                       // goes into Game_Dialogues.GameOverText

    template <class V> void reflect(V& v) {
        v.field("Icon", Icon);
        v.field("Reason", Reason);
    }
};

}  // namespace game
