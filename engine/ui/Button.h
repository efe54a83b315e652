#pragma once
// A clickable UI element. A click (press and release over the button) plays the click sound, then
// calls the content bindings, then the listeners in the order they were added. A non-interactable
// button still takes the click, so it does not fall through to a parent, but stays silent.
#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Button : public Selectable, public PointerClickHandler {
public:
    ENGINE_TYPE(Button)

    UiEvent<> onClick;
    // One shared source for every button ("/ButtonPress-SFX#AudioSource"), so a single volume
    // setting governs all clicks; kept apart from onClick so a button's own bindings never lose it.
    Ref<AudioSource> clickSound;

    template <class V> void reflect(V& v) {
        reflectSelectable(v);
        v.field("onClick", onClick.bindings);
        v.field("clickSound", clickSound);
        v.method("press", &Button::press);
    }

    void onPointerClick(PointerEventData& e) override;
    // Clicks as if tapped, when interactable (scenario steps and keyboard shortcuts).
    void press();
};

}  // namespace engine
