#pragma once
// A debug driver for test content: feeds one wheel collider a scripted motor and brake torque,
// read from curves over the seconds of simulation since the driver started. It is how a content
// scene (PhysicsSandbox) rides a body on wheel colliders without any game code; the bike's own
// controller replaces it in the game.
//
// The curves are sampled at the start of each fixed step (time 0 at the first step), and their
// ends hold outside the keys, so a single key is a constant torque.
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/math/Curve.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

class WheelDriver : public Behaviour {
public:
    ENGINE_TYPE(WheelDriver)

    Ref<WheelCollider> wheel;
    Curve motorTorque;  // (N·m) over (s) since the first fixed step
    Curve brakeTorque;  // (N·m) over (s); negative values count as 0

    template <class V> void reflect(V& v) {
        v.field("wheel", wheel);
        v.field("motorTorque", motorTorque);
        v.field("brakeTorque", brakeTorque);
        v.property("elapsed", &WheelDriver::elapsed);
    }

    float elapsed() const { return elapsed_; }  // (s) of fixed steps driven so far

    void fixedUpdate() override;
    void onDisable() override;

private:
    float elapsed_ = 0;  // (s)
};

}  // namespace engine
