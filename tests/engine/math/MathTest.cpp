/*
 * Pins down the conventions and edge cases of the math helpers: Euler angles in degrees, rotation
 * order and signs, rounding, interpolation, curves and seeded random numbers. Orientations are
 * compared by the angle between quaternions, since different Euler triples can describe the same
 * one. Random keeps shared state, so its test seeds it before drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/math/Curve.h"
#include "engine/math/Math.h"
#include "engine/math/Random.h"

using namespace engine;
using namespace engine::math;

namespace {

void expectVec(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(MathTest, EulerRoundTrips) {
    // Pitches of 89.5 and 270.5 lie half a degree from straight down and straight up, where the
    // conversion back to angles is most delicate.
    const Vec3 cases[] = {{0, 0, 0},       {10, 20, 30},  {350, 359.5f, 1}, {89.5f, 45, 10},
                          {270.5f, 10, 5}, {45, 180, 90}, {0, 270, 0},      {300, 120, 200}};
    for (const Vec3& e : cases) {
        const Quat q = fromEuler(e);
        const Vec3 back = toEuler(q);
        // The angles may differ as a triple (pitch beyond 90 folds), but the orientation must match.
        EXPECT_LT(angleBetween(q, fromEuler(back)), 1e-2f) << e.x << "," << e.y << "," << e.z;
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
    }
    expectVec(toEuler(fromEuler({10, 20, 30})), {10, 20, 30}, 1e-3f);
    // Results are kept in [0, 360), so -10 comes back as 350.
    expectVec(toEuler(fromEuler({-10, -20, -30})), {350, 340, 330}, 1e-3f);
}

// At a pitch of 90 degrees either way, yaw and roll turn about the same axis and the triple is no
// longer unique. Only the orientation is compared, with a looser tolerance.
TEST(MathTest, PitchAtNinetyDegreesKeepsTheOrientation) {
    for (float pitch : {90.0f, -90.0f, 89.99f}) {
        const Quat q = fromEuler({pitch, 30, 20});
        EXPECT_LT(angleBetween(q, fromEuler(toEuler(q))), 0.05f) << pitch;
    }
}

TEST(MathTest, RotationConventions) {
    // positive pitch lowers the nose, positive yaw turns right, positive roll lowers the left side
    EXPECT_LT((fromEuler({30, 0, 0}) * Vec3(0, 0, 1)).y, -0.4f);
    // A 30 degree turn moves a unit vector sideways by sin 30 = 0.5, so the 0.4 bounds test the
    // sign with some margin.
    EXPECT_GT((fromEuler({0, 30, 0}) * Vec3(0, 0, 1)).x, 0.4f);
    EXPECT_LT((fromEuler({0, 0, 30}) * Vec3(-1, 0, 0)).y, -0.4f);
    // roll first, then pitch, then yaw
    const Quat q = fromEuler({20, 40, 60});
    // A quaternion product applies its rightmost factor first, so roll stands last.
    const Quat manual = angleAxis(40, {0, 1, 0}) * angleAxis(20, {1, 0, 0}) * angleAxis(60, {0, 0, 1});
    EXPECT_LT(angleBetween(q, manual), 1e-3f);
}

TEST(MathTest, RoundingHalvesToEven) {
    // Adding a half and flooring would turn 12.5 into 13 and -1.5 into -1; both rows catch that.
    const std::pair<float, int> cases[] = {{12.5f, 12}, {13.5f, 14}, {-0.5f, 0}, {-1.5f, -2}, {2.4f, 2}, {2.6f, 3}};
    for (auto [v, r] : cases) EXPECT_EQ(roundToInt(v), r) << v;
}

TEST(MathTest, AngleInterpolationTakesTheShorterArc) {
    // The short way from 350 to 10 is +20, so halfway is 360, a whole turn that repeatAngle brings
    // to 0. The plain average would be 180.
    EXPECT_NEAR(repeatAngle(lerpAngle(350, 10, 0.5f)), 0.0f, 1e-4f);
    EXPECT_NEAR(lerpAngle(10, 350, 0.5f), 0.0f, 1e-4f);
    EXPECT_NEAR(deltaAngle(350, 10), 20.0f, 1e-4f);
    EXPECT_NEAR(lerp(0, 10, 2.0f), 10.0f, 1e-6f);  // clamped factor
    EXPECT_FLOAT_EQ(moveTowards(0.0f, 1.0f, 5.0f), 1.0f);
    EXPECT_FLOAT_EQ(moveTowards(0.0f, 1.0f, 0.25f), 0.25f);
    const Quat target = fromEuler({0, 90, 0});
    // The target is 90 degrees away: a step of 30 stops on the way, and a step of 500 stops at the
    // target.
    EXPECT_NEAR(angleBetween(rotateTowards(Quat(1, 0, 0, 0), target, 30), Quat(1, 0, 0, 0)), 30.0f, 1e-2f);
    EXPECT_LT(angleBetween(rotateTowards(Quat(1, 0, 0, 0), target, 500), target), 1e-3f);
}

TEST(MathTest, VectorRotateTowardsTurnsTheDirectionByAtMostTheGivenRadians) {
    // maxRadians limits the turn and maxLength the change of length. In the first row, a vector of
    // length 2 turns 45 degrees from z towards x, giving 2 * sin 45 = sqrt(2) on both axes. In the
    // third, the length goes from 2 towards 5 but may gain only 1, so it ends at 3.
    struct Case {
        Vec3 from, to;
        float maxRadians, maxLength;
        Vec3 expected;
    };
    const float quarter = kPi / 2;
    for (const Case& c : {
             Case{{0, 0, 2}, {5, 0, 0}, quarter / 2, 0, Vec3(std::sqrt(2.0f), 0, std::sqrt(2.0f))},  // length kept
             Case{{0, 0, 2}, {5, 0, 0}, 10, 0, {2, 0, 0}},       // no overshoot
             Case{{0, 0, 2}, {5, 0, 0}, 10, 1, {3, 0, 0}},       // length moves by at most 1
             Case{{0, 0, 1}, {0, 0, -1}, quarter, 0, {1, 0, 0}},  // opposite: some right-angle turn
             Case{{0, 0, 0}, {0, 3, 0}, 1, 0.5f, {0, 0.5f, 0}},  // from nothing: moved as a point
         }) {
        const Vec3 got = rotateTowards(c.from, c.to, c.maxRadians, c.maxLength);
        EXPECT_NEAR(glm::length(got), glm::length(c.expected), 1e-4f);
        // Opposite vectors define no plane to turn in, so any direction at right angles to the
        // start is accepted; the expected vector then supplies only the length.
        if (c.from == Vec3(0, 0, 1) && c.to == Vec3(0, 0, -1)) EXPECT_NEAR(glm::dot(got, c.from), 0, 1e-4f);
        else expectVec(got, c.expected);
    }
}

TEST(MathTest, LookRotationPointsZForward) {
    // The last direction points straight up, where the heading is undefined, and must still give a
    // valid rotation.
    const Vec3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {0, 1, 0}};
    for (const Vec3& d : dirs) expectVec(lookRotation(d) * Vec3(0, 0, 1), glm::normalize(d));
    EXPECT_TRUE(approxEqual(Vec3(1, 2, 3), Vec3(1, 2, 3.000001f)));
    EXPECT_FALSE(approxEqual(Vec3(1, 2, 3), Vec3(1, 2, 3.001f)));
}

TEST(MathTest, CurvesAreHermiteAndClamped) {
    Curve c({{0, 0, 0, 0}, {1, 1, 0, 0}});
    EXPECT_FLOAT_EQ(c.evaluate(-1), 0.0f);
    EXPECT_FLOAT_EQ(c.evaluate(2), 1.0f);
    EXPECT_FLOAT_EQ(c.evaluate(0.5f), 0.5f);  // smoothstep midpoint
    // With flat tangents the curve is 3t^2 - 2t^3, so at 0.25 it is 0.1875 - 0.03125 = 0.15625.
    EXPECT_NEAR(c.evaluate(0.25f), 0.15625f, 1e-6f);
    Curve line = Curve::linear(0, 0, 2, 4);
    EXPECT_NEAR(line.evaluate(0.5f), 1.0f, 1e-6f);
}

// A speed that went NaN in a blown-up step, or keys a content file wrote out of order, once made
// the search read past the keys (found under the address sanitizer).
TEST(MathTest, CurvesStayInsideTheirKeysForNaNAndUnsortedKeys) {
    Curve c({{0, 5, 0, 0}, {1, 1, 0, 0}, {2, 3, 0, 0}});
    // Every ordered comparison with NaN is false, so the result cannot depend on a search by time;
    // the first key's value is required.
    EXPECT_FLOAT_EQ(c.evaluate(std::numeric_limits<float>::quiet_NaN()), 5.0f);
    Curve unsorted;
    // Writing through keys() puts them in out of order after construction. Only a finite result is
    // asked for, as no particular value is meaningful.
    unsorted.keys() = {{2, 3, 0, 0}, {0, 5, 0, 0}, {1, 1, 0, 0}};
    for (float t : {-1.0f, 0.5f, 1.5f, 2.5f}) EXPECT_TRUE(std::isfinite(unsorted.evaluate(t))) << t;
}

TEST(MathTest, RandomRangesAndSeeding) {
    Random::seed(7);
    bool sawLow = false;
    for (int i = 0; i < 2000; ++i) {
        // The upper bound is excluded for integers, while the float check below lets the bound
        // itself occur.
        const int v = Random::range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        sawLow |= v == 0;
        const float f = Random::range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_TRUE(sawLow);
    Random::seed(42);
    const int a = Random::range(0, 1000000);
    Random::seed(42);
    EXPECT_EQ(Random::range(0, 1000000), a);
}

}  // namespace
