#pragma once
// A clickable UI element. A click (press and release over the button) calls the content bindings,
// then the listeners in the order they were added. A non-interactable button still takes the
// click, so it does not fall through to a parent.
#include "engine/core/Reflect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Button : public Selectable, public PointerClickHandler {
public:
    ENGINE_TYPE(Button)

    UiEvent<> onClick;

    template <class V> void reflect(V& v) {
        reflectSelectable(v);
        v.field("onClick", onClick.bindings);
        v.method("press", &Button::press);
    }

    void onPointerClick(PointerEventData& e) override;
    // Clicks as if tapped, when interactable (scenario steps and keyboard shortcuts).
    void press();
};

}  // namespace engine
