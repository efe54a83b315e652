#pragma once
// When a tyre skids, for the skid sound (BikeAudio) and the skid marks (BikeSkid) alike, so the
// two always start and stop together.
#include <cmath>

#include "engine/physics/WheelCollider.h"

namespace game::skidRules {

constexpr float kSlidingStiffness = 0.5f;  // rear sideways stiffness below which the tyre slides
constexpr float kSkidSpeed = 1.0f;         // (km/h) at or below it nothing skids

// A NaN speed reads as standing still.
inline bool fastEnough(float bikeSpeedKmh) { return std::isfinite(bikeSpeedKmh) && bikeSpeedKmh > kSkidSpeed; }
inline bool rearSliding(const engine::WheelCollider& rear) {
    return rear.sidewaysFriction.stiffness < kSlidingStiffness;
}
// The drive model puts exactly the full brake power on the front tyre when the brake button is
// held with the stick fully back.
inline bool frontBraking(const engine::WheelCollider& front, float frontBrakePower) {
    return front.brakeTorque >= frontBrakePower;
}

}  // namespace game::skidRules
