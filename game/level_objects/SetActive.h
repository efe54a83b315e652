#pragma once
// Hides its own object a set time after being enabled: a side camera or a notice that a level
// object switches on and that nothing else switches off again.
#include "engine/core/Behaviour.h"
#include "engine/core/Sequence.h"

namespace game {

class SetActive : public engine::Behaviour {
public:
    ENGINE_TYPE(SetActive)

    float timeToSetActive = 0;  // (s, scaled) from enabling to the switch

    void onEnable() override;
    // Waits timeToSetActive, then sets this object's active state to `value`.
    engine::Sequence Setactive(bool value);

    template <class V> void reflect(V& v) { v.field("timeToSetActive", timeToSetActive); }
};

}  // namespace game
