/*
 * Rewrites the Text on the same object from format at each enable, so a key rebound while it stays
 * enabled shows only after the next one.
 */
#include "game/frontend/KeyHint.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Text.h"
#include "game/frontend/KeyLabels.h"

namespace game {

void KeyHint::onEnable() {
    engine::Text* text = object().getComponent<engine::Text>();
    if (!text) {
        engine::log::warning("KeyHint on {}: needs a Text on its object", object().path());
        return;
    }
    text->text = FillKeyNames(format, engine::Input::bindings());
}

}  // namespace game
