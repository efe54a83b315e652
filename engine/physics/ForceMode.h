#pragma once
// How a force handed to RigidBody::addForce is applied over one physics step.

namespace engine {

enum class ForceMode {
    Force,           // (N) continuous force, scaled by the step length and the mass
    Impulse,         // (N·s) instant change of momentum, scaled by the mass
    Acceleration,    // (m/s²) continuous, mass-independent: v += a × step
    VelocityChange,  // (m/s) instant, mass-independent: v += a
};

}  // namespace engine
