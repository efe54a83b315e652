#pragma once
// Hides its own object a set time after being enabled: a side camera or a notice that a level
// object switches on and that nothing else switches off again.
#include "engine/core/Behaviour.h"

namespace game {

class SetActive : public engine::Behaviour {
public:
    ENGINE_TYPE(SetActive)

    float timeToSetActive = 0;  // (s, scaled) from enabling to the switch

    void onEnable() override;
    // Sets this object's active state to `value` once timeToSetActive has passed since now. Like
    // every timed sequence it ends early when the object is switched off, and each call starts one.
    void Setactive(bool value);

    template <class V> void reflect(V& v) {
        v.field("timeToSetActive", timeToSetActive);
        v.method("Setactive", &SetActive::Setactive);
    }

private:
    engine::Sequence switchLater(bool value);
};

}  // namespace game
