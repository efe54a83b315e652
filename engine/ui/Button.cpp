#include "engine/ui/Button.h"

namespace engine {

void Button::onPointerClick(PointerEventData&) { press(); }

void Button::press() {
    if (!isInteractable()) return;
    onClick.invoke();
}

}  // namespace engine
