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
    void update() override;
    // Sets this object's active state to `value` once timeToSetActive has passed since now.
    void Setactive(bool value);

    template <class V> void reflect(V& v) {
        v.field("timeToSetActive", timeToSetActive);
        v.method("Setactive", &SetActive::Setactive);
    }

private:
    // Counted per frame rather than in a timed sequence: switching the object off from inside a
    // sequence of its own would end that sequence while it is still running.
    float waited = 0;  // (s, scaled)
    bool pending = false;
    bool target = false;
};

}  // namespace game
