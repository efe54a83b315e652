#pragma once
// The part buttons and sliders share: the interactable flag, hover and press tracking, and the
// colour tint of a target graphic per state.
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class Graphic;

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.0f;

    template <class V> void reflect(V& v) {
        v.field("normalColor", normalColor);
        v.field("highlightedColor", highlightedColor);
        v.field("pressedColor", pressedColor);
        v.field("disabledColor", disabledColor);
        v.field("colorMultiplier", colorMultiplier);
    }
};

class Selectable : public Behaviour,
                   public PointerEnterHandler,
                   public PointerExitHandler,
                   public PointerDownHandler,
                   public PointerUpHandler {
public:
    enum class State { Normal, Highlighted, Pressed, Disabled };

    ColorBlock colors;
    // The graphic that shows the tint; the graphic on the same object when left empty.
    Ref<Graphic> targetGraphic;
    // Keyboard and gamepad navigation (UiNavigation): whether focus can land here (off for
    // controls the keys already drive, such as an on-screen pause button), and whether this is the
    // one focused first when its panel comes up.
    bool navigable = true;
    bool navigationDefault = false;

    // Navigation focus: tinted as highlighted while focused.
    bool focused() const { return focused_; }
    void setFocused(bool on);

    bool interactable() const { return interactable_; }
    void setInteractable(bool on);
    bool isInteractable() const { return interactable_ && isActiveAndEnabled(); }
    State currentState() const;

    void onPointerEnter(PointerEventData& e) override;
    void onPointerExit(PointerEventData& e) override;
    void onPointerDown(PointerEventData& e) override;
    void onPointerUp(PointerEventData& e) override;

    void awake() override;
    void onEnable() override;
    void onDisable() override;

protected:
    template <class V> void reflectSelectable(V& v) {
        v.property("interactable", &Selectable::interactable, &Selectable::setInteractable);
        v.field("colors", colors);
        v.field("targetGraphic", targetGraphic);
        v.field("navigable", navigable);
        v.field("navigationDefault", navigationDefault);
        v.property("focused", &Selectable::focused);
    }
    void applyTint();

private:
    bool interactable_ = true;
    bool pointerInside_ = false;
    bool pointerDown_ = false;
    bool focused_ = false;
};

}  // namespace engine
