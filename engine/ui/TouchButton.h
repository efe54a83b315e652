#pragma once
// An on-screen button of the touch-input package: holds its named virtual keys while a finger
// presses it, and lets go when that finger lifts or slides off. A button may hold several keys at
// once (a modifier and a key). Its graphic shows the pressed tint while held.
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class TouchButton : public Behaviour, public PointerDownHandler, public PointerUpHandler, public PointerExitHandler {
public:
    ENGINE_TYPE(TouchButton)

    std::vector<std::string> keys;  // key names (engine/input/KeyNames.h), held together
    Color pressedTint{0.7f, 0.7f, 0.7f, 1.0f};

    template <class V> void reflect(V& v) {
        v.field("keys", keys);
        v.field("pressedTint", pressedTint);
        v.property("held", &TouchButton::held);
    }

    bool held() const { return pointer_ >= 0; }

    void update() override;
    void onDisable() override;
    void onPointerDown(PointerEventData& e) override;
    void onPointerUp(PointerEventData& e) override;
    void onPointerExit(PointerEventData& e) override;

private:
    void letGo();
    void showTint(bool pressed);
    uintptr_t owner() const { return reinterpret_cast<uintptr_t>(this); }

    int pointer_ = -1;
    uint64_t epoch_ = 0;
};

}  // namespace engine
