#pragma once
// Value records of the wheel collider: spring and tyre friction curve.

namespace engine {

struct JointSpring {
    float spring = 35000.0f;      // (N/m) stiffness; 0 leaves only the static load support
    float damper = 4500.0f;       // (N·s/m)
    float targetPosition = 0.5f;  // (0 .. 1) rest point along the travel, 1 = fully extended

    template <class V> void reflect(V& v) {
        v.field("spring", spring);
        v.field("damper", damper);
        v.field("targetPosition", targetPosition);
    }
};

// Tyre force per unit load as a function of slip. Rises from (0, 0) to the extremum with zero
// slope there, runs to the asymptote with zero slope, then stays flat; odd in the slip.
// The result is multiplied by `stiffness` (0 gives no grip) and by the wheel's load.
// Pitfall: extremumSlip == asymptoteSlip (set by the bike every braking step) is a valid curve
// with a zero-length second segment; it reads the asymptote value beyond the extremum.
struct WheelFrictionCurve {
    float extremumSlip = 0.4f;  // forward: slip ratio; sideways: slip as tan of the slip angle
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1.0f;  // multiplier; <= 0 gives no force

    // curve(slip) × stiffness (no load), finite for every finite slip.
    float evaluate(float slip) const;
    // Slope of curve × stiffness at slip 0 (a linear tyre model uses it at low speed).
    float initialSlope() const;

    template <class V> void reflect(V& v) {
        v.field("extremumSlip", extremumSlip);
        v.field("extremumValue", extremumValue);
        v.field("asymptoteSlip", asymptoteSlip);
        v.field("asymptoteValue", asymptoteValue);
        v.field("stiffness", stiffness);
    }
};

}  // namespace engine
