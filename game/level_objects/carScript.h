#pragma once
// A scripted car: parked until the Space key goes down, then it drives for the rest of the scene
// with a fixed motor torque on both rear wheels.
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/physics/WheelCollider.h"

namespace game {

class carScript : public engine::Behaviour {
public:
    ENGINE_TYPE(carScript)

    engine::Ref<engine::WheelCollider> wheelRR;  // rear right
    engine::Ref<engine::WheelCollider> wheelRL;  // rear left
    int enginePower = 0;                         // (N·m) motor torque on each rear wheel

private:
    bool go = false;

public:
    void update() override;
    bool driving() const { return go; }

    template <class V> void reflect(V& v) {
        v.field("wheelRR", wheelRR);
        v.field("wheelRL", wheelRL);
        v.field("enginePower", enginePower);
        v.property("go", &carScript::driving);
    }
};

}  // namespace game
