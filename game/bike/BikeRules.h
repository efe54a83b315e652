#pragma once
// The arithmetic of the bike's physics step that needs no physics world: speed read-out, engine
// speed pin, gear choice, lean, spring stiffening and recovery, swing arm and the wheelie centre of
// mass. BikeController calls these from its step, so they are tested on their own.
#include <cmath>

#include "engine/math/Math.h"

namespace game::bikeRules {

// km/h with one decimal from a body speed (m/s); the tenths are rounded with ties to even.
inline float roundedTenths(float tenths) { return engine::math::round(tenths) * 0.1f; }
inline float speedKmh(float metresPerSecond) { return roundedTenths(metresPerSecond * 3.6f * 10.0f); }

// Engine speed (1/min) from the driven wheel's speed (1/min): above the redline the read-out is
// pinned to the shift-up speed.
inline float engineRpm(float wheelRpm, float ratio, float redline, float maxRpm) {
    const float rpm = wheelRpm * ratio;
    return rpm > redline ? maxRpm : rpm;
}

// Gear choice for an engine speed (1/min) and wheel speed r (1/min). Shifting up takes the lowest
// gear that stays below maxRpm; shifting down then (with the same engine speed) the highest gear
// that stays above minRpm. Without a qualifying gear the gear stays.
inline int selectGear(float engineRpmNow, float r, const float* ratios, int count, int current, float maxRpm,
                      float minRpm) {
    int gear = current;
    if (engineRpmNow >= maxRpm) {
        for (int i = 0; i < count; ++i)
            if (r * ratios[i] < maxRpm) {
                gear = i;
                break;
            }
    }
    if (engineRpmNow <= minRpm) {
        for (int j = count - 1; j >= 0; --j)
            if (r * ratios[j] > minRpm) {
                gear = j;
                break;
            }
    }
    return gear;
}

// Steering range (degrees) by speed (km/h): the smooth step from 20° at rest to 3° at 100 km/h.
// The bike keeps this as a keyed curve; this closed form is its reference.
inline float steeringRange(float kmh) {
    const float u = engine::math::clamp01(kmh / 100.0f);
    return 20.0f - 17.0f * (3.0f * u * u - 2.0f * u * u * u);
}

// Limits an angle (degrees) to min .. max, measured in the turn nearest to the middle of the range.
inline float clampAngle(float angle, float min, float max) {
    // floor stays in float: a NaN or huge angle from a blown-up body must not go through an int.
    const float base = std::floor((angle - ((min + max) * 0.5f - 180.0f)) / 360.0f) * 360.0f;
    return engine::math::clamp(angle, min + base, max + base);
}

// Roll (degrees) for a steering input and the lean speed (km/h, already limited to 15).
inline float leanRoll(float horizontal, float leanSpeed) { return clampAngle(-horizontal * leanSpeed, -20.0f, 20.0f); }

// Rear spring stiffness (N/m) while wheelieing at full throttle, for a local pitch (degrees,
// 0 .. 360; above 200 is nose up). Returns the current stiffness when the nose is not up.
inline float wheelieRearSpring(float current, int normalRear, float pitch) {
    if (!(pitch > 200.0f)) return current;
    float s = static_cast<float>(normalRear) + (360.0f - pitch) * 500.0f;
    if (s >= static_cast<float>(normalRear) + 20000.0f) s = static_cast<float>(normalRear) + 20000.0f;
    return s;
}

// One relaxation step of the stiffened rear spring (N/m).
inline float rearSpringRelaxed(float current, int normalRear) {
    return current > static_cast<float>(normalRear) ? current - 500.0f : current;
}

// One recovery step of the front spring (N/m); a blocked spring first collapses to `weakness`.
inline float frontSpringRecovered(float current, int normalFront, bool& blocked, int weakness) {
    if (blocked) {
        current = static_cast<float>(weakness);
        blocked = false;
    }
    return current < static_cast<float>(normalFront) ? current + 500.0f : current;
}

// Swing arm pitch (degrees) from the rear wheel's height (m) above its collider node.
inline float swingArmPitch(float rearWheelLocalY) { return rearWheelLocalY * 100.0f - 8.0f; }

// Wheelie assist: the centre of mass height (m) from the wheelbase (m), the bike's local roll
// (degrees, 0 .. 360) and its speed (km/h). The lean term only decides whether the speed term is
// replaced by its cap.
inline float wheelieCoMHeight(float baseDistance, float roll, float kmh) {
    float lean = 0.0f;
    if (roll < 70.0f) {
        lean = roll / 30.0f;
        if (lean > 0.5f) lean = 0.5f;
    }
    if (roll > 290.0f) {
        lean = (360.0f - roll) / 30.0f;
        if (lean > 0.5f) lean = 0.5f;
    }
    float k = kmh / 3.0f / 100.0f;
    if (k + lean > 0.5f) k = 0.5f;
    return -(baseDistance / -2.8f + 1.0f) - k;
}
inline float wheelieCoMForward(float tmpMassShift, float baseDistance) {
    return tmpMassShift - (baseDistance / -1.4f + 2.0f);
}

// Front brake torque (N·m) of the brake button for the stick V.
inline float buttonBrakeTorque(float v, float frontBrakePower) { return v * (v + 1.0f) - frontBrakePower * v; }

// Rear motor torque (N·m) while reversing: half torque backwards, less 100 per km/h.
inline float reverseTorque(float engineTorque, float v, float kmh) { return 0.5f * engineTorque * v + kmh * 100.0f; }

// Camera roll (degrees) from the bike's roll (0 .. 360); at exactly 0 or 180 the last value stays.
inline float cameraRoll(float bikeRoll, float previous) {
    if (bikeRoll > 0.0f && bikeRoll < 180.0f) return bikeRoll / 10.0f;
    if (bikeRoll > 180.0f) return (360.0f - bikeRoll) / -10.0f;
    return previous;
}

}  // namespace game::bikeRules
