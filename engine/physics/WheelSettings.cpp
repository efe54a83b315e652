#include "engine/physics/WheelSettings.h"

#include <cmath>

namespace engine {

namespace {

// Magnitude of the unscaled curve for a slip >= 0.
float curveMagnitude(const WheelFrictionCurve& c, float s) {
    const float xe = c.extremumSlip > 0 ? c.extremumSlip : 0.0f;
    if (s <= xe) {
        if (xe <= 0) return 0;
        // Quadratic: positive slope at 0 (a linear tyre at small slip), zero slope at the extremum.
        const float t = s / xe;
        return c.extremumValue * t * (2.0f - t);
    }
    const float xa = c.asymptoteSlip;
    if (xa <= xe) return c.asymptoteValue;  // zero-length (or inverted) second segment
    if (s >= xa) return c.asymptoteValue;
    const float u = (s - xe) / (xa - xe);
    const float smooth = u * u * (3.0f - 2.0f * u);  // zero slope at both ends
    return c.extremumValue + (c.asymptoteValue - c.extremumValue) * smooth;
}

}  // namespace

float WheelFrictionCurve::evaluate(float slip) const {
    if (!(stiffness > 0) || !std::isfinite(stiffness) || std::isnan(slip)) return 0;
    const float s = std::fabs(slip);
    const float v = curveMagnitude(*this, s) * stiffness;
    return slip < 0 ? -v : v;
}

float WheelFrictionCurve::initialSlope() const {
    if (!(stiffness > 0) || !(extremumSlip > 0)) return 0;
    return 2.0f * extremumValue / extremumSlip * stiffness;
}

}  // namespace engine
