#pragma once
// A UI label with the player's coin balance, as it was when the label was last enabled or told
// to refresh; it does not follow the balance on its own.
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/ui/Text.h"

namespace game {

class coinController : public engine::Behaviour {
public:
    ENGINE_TYPE(coinController)

    engine::Ref<engine::Text> coinText;

    void onEnable() override { Update_UI(); }
    void Update_UI();

    template <class V> void reflect(V& v) {
        v.field("coinText", coinText);
        v.method("Update_UI", &coinController::Update_UI);
    }
};

}  // namespace game
