#include "engine/physics/WheelDriver.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

void WheelDriver::fixedUpdate() {
    WheelCollider* w = wheel.get();
    if (!w) return;
    w->motorTorque = motorTorque.evaluate(elapsed_);
    w->brakeTorque = std::max(0.0f, brakeTorque.evaluate(elapsed_));
    elapsed_ += Time::fixedDeltaTime;
}

// A disabled driver lets go of the wheel rather than leaving its last torque applied.
void WheelDriver::onDisable() {
    if (WheelCollider* w = wheel.get()) {
        w->motorTorque = 0;
        w->brakeTorque = 0;
    }
}

}  // namespace engine
