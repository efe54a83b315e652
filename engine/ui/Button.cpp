/*
 * Sends pointer clicks and direct calls through one path, so both obey the interactable check.
 */
#include "engine/ui/Button.h"

namespace engine {

void Button::onPointerClick(PointerEventData&) { press(); }

void Button::press() {
    if (!isInteractable()) return;
    if (AudioSource* sound = clickSound.get()) sound->play();
    onClick.invoke();
}

}  // namespace engine
