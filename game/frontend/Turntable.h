#pragma once
// Turns its object slowly about the vertical axis: the garage's showroom stand.
#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"

namespace game {

class Turntable : public engine::Behaviour {
public:
    ENGINE_TYPE(Turntable)

    float degreesPerSecond = 20.0f;  // (deg/s) real time, so a loading hold at time scale 2 does not spin it faster

    void update() override;

    template <class V> void reflect(V& v) { v.field("degreesPerSecond", degreesPerSecond); }
};

}  // namespace game
