/*
 * Checks the friction curve as a pure function of slip, with no physics scene. One ordinary curve
 * and one whose two keys share a slip are sampled at, between and past their keys, and a
 * finite-difference helper tests the slope there.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/WheelSettings.h"

using namespace engine;

namespace {
const WheelFrictionCurve kForward{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
// Both keys sit at slip 0.01, so the falling section has zero width and interpolating across it
// would divide by zero.
const WheelFrictionCurve kDegenerate{0.01f, 1.0f, 0.01f, 0.6f, 1.0f};  // what braking sets
// Central difference; at slip 0 it also samples the negative side.
float slope(const WheelFrictionCurve& c, float s) { return (c.evaluate(s + 1e-3f) - c.evaluate(s - 1e-3f)) / 2e-3f; }
}  // namespace

TEST(WheelFrictionCurve, DegenerateCurveIsFiniteEverywhereAndReadsTheAsymptoteBeyond) {
    struct Row {
        float slip;
        float expected;
    };
    // At the shared slip the peak 1.0 wins; just past it, 0.02 already reads 0.6.
    const Row rows[] = {{0.0f, 0.0f}, {1e-6f, 2e-4f}, {0.01f, 1.0f}, {0.02f, 0.6f}, {1.0f, 0.6f}, {1e9f, 0.6f}};
    for (const Row& r : rows) {
        const float v = kDegenerate.evaluate(r.slip);
        EXPECT_TRUE(std::isfinite(v)) << r.slip;
        EXPECT_NEAR(v, r.expected, 1e-3f) << r.slip;
    }
    EXPECT_EQ(kDegenerate.evaluate(NAN), 0.0f);
}

TEST(WheelFrictionCurve, ShapeRisesWithPositiveSlopeAndFlattensAtBothKeys) {
    EXPECT_GT(slope(kForward, 0.0f), 1.0f);
    EXPECT_NEAR(slope(kForward, 0.4f), 0.0f, 0.01f);
    EXPECT_NEAR(slope(kForward, 0.8f), 0.0f, 0.01f);
    EXPECT_NEAR(slope(kForward, 3.0f), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(kForward.evaluate(0.4f), 1.0f);
    EXPECT_FLOAT_EQ(kForward.evaluate(0.8f), 0.5f);
    EXPECT_FLOAT_EQ(kForward.evaluate(5.0f), 0.5f);
    EXPECT_GT(kForward.initialSlope(), 0.0f);
}

TEST(WheelFrictionCurve, OddInTheSlipAndScaledByStiffness) {
    for (float s : {0.05f, 0.4f, 0.6f, 2.0f}) {
        EXPECT_FLOAT_EQ(kForward.evaluate(-s), -kForward.evaluate(s)) << s;
        WheelFrictionCurve half = kForward;
        half.stiffness = 0.5f;
        EXPECT_FLOAT_EQ(half.evaluate(s), 0.5f * kForward.evaluate(s)) << s;
    }
    // Negative stiffness must give zero, not a reversed force.
    for (float stiffness : {0.0f, -1.0f}) {
        WheelFrictionCurve none = kForward;
        none.stiffness = stiffness;
        EXPECT_EQ(none.evaluate(0.4f), 0.0f);
        EXPECT_EQ(none.evaluate(-3.0f), 0.0f);
    }
}
