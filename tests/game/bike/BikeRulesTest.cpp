// The drive model's arithmetic that needs no physics world.
#include "game/bike/BikeRules.h"

#include <gtest/gtest.h>

#include "engine/math/Curve.h"

namespace br = game::bikeRules;

// The input to `speedKmh` is in m/s (10 × 3.6 = 36), while `roundedTenths` takes tenths of a km/h
// and returns km/h.
TEST(BikeRules, SpeedReadOutRoundsTenthsToEven) {
    EXPECT_FLOAT_EQ(br::speedKmh(10.0f), 36.0f);
    EXPECT_FLOAT_EQ(br::speedKmh(0.0f), 0.0f);
    struct Case {
        float tenths, kmh;
    };
    // Ties go to the even tenth: 12.5 becomes 12 and 13.5 becomes 14, where rounding half up would
    // give 13 for the first. The neighbours 12.51 and 12.49 show that only an exact half is
    // treated this way.
    for (Case c : {Case{12.5f, 1.2f}, Case{13.5f, 1.4f}, Case{12.51f, 1.3f}, Case{12.49f, 1.2f}})
        EXPECT_FLOAT_EQ(br::roundedTenths(c.tenths), c.kmh) << c.tenths;
}

// Wheel speed times gear ratio, except that a product over the redline drops to max rather than to
// the redline. 1334 × 3 = 4002 gives 3000, while 1333 × 3 = 3999 passes through although it is
// already above max. Negative speeds pass through too.
TEST(BikeRules, EngineSpeedIsPinnedAboveTheRedline) {
    struct Case {
        float wheelRpm, ratio, expected;
    };
    // redline 4000, max 3000
    for (Case c :
         {Case{1000, 3, 3000}, Case{1334, 3, 3000}, Case{1333, 3, 3999}, Case{1200, 3, 3600}, Case{-100, 3, -300}})
        EXPECT_FLOAT_EQ(br::engineRpm(c.wheelRpm, c.ratio, 4000, 3000), c.expected) << c.wheelRpm;
}

TEST(BikeRules, GearSelection) {
    const float ratios[] = {3, 2, 1};
    // Engine speed at or above max: the lowest gear that stays below max.
    EXPECT_EQ(br::selectGear(3600, 1200, ratios, 3, 0, 3000, 1000), 1);
    // The limit is inclusive: exactly 3000 already triggers a change. At wheel speed 1200 the
    // ratios give 3600, 2400 and 1200, so index 1 is the first below 3000.
    EXPECT_EQ(br::selectGear(3000, 1200, ratios, 3, 0, 3000, 1000), 1);
    // No gear keeps r below max: stays.
    EXPECT_EQ(br::selectGear(9000, 3500, ratios, 3, 1, 3000, 1000), 1);
    // At or below min: the highest gear that stays above min.
    EXPECT_EQ(br::selectGear(1000, 400, ratios, 3, 2, 3000, 1000), 0);
    // The search runs from the highest gear down: 600 × 1 is too low, 600 × 2 = 1200 clears 1000,
    // so it stops at index 1 without reaching 0.
    EXPECT_EQ(br::selectGear(900, 600, ratios, 3, 2, 3000, 1000), 1);
    // Rolling too slowly for any gear: stays; stopped bikes keep their gear.
    EXPECT_EQ(br::selectGear(0, 0, ratios, 3, 2, 3000, 1000), 2);
    // Between min and max: no change.
    EXPECT_EQ(br::selectGear(2000, 1000, ratios, 3, 1, 3000, 1000), 1);
}

TEST(BikeRules, SteeringRangeCurve) {
    // The controller's keyed curve and the closed form agree.
    const engine::Curve curve({{0.0f, 20.0f, 0.0f, 0.0f}, {100.0f, 3.0f, 0.0f, 0.0f}});
    struct Case {
        float kmh, degrees;
    };
    // Halfway between the keys gives (20 + 3) / 2 = 11.5. Speeds outside 0 to 100 hold the end
    // values.
    for (Case c : {Case{0, 20}, Case{50, 11.5f}, Case{100, 3}, Case{120, 3}, Case{-5, 20}}) {
        EXPECT_NEAR(curve.evaluate(c.kmh), c.degrees, 1e-4f) << c.kmh;
        EXPECT_NEAR(br::steeringRange(c.kmh), c.degrees, 1e-4f) << c.kmh;
    }
    // The sweep compares the shapes between the keys, which matching end and middle points alone
    // would not prove.
    for (float v = 0; v <= 100; v += 7) EXPECT_NEAR(curve.evaluate(v), br::steeringRange(v), 1e-4f) << v;
}

TEST(BikeRules, ClampAngle) {
    struct Case {
        float angle, min, max, expected;
    };
    // An angle within the limits keeps the form it came in, so 350 (that is, -10) and 370 return
    // unchanged. 200 counts as -160, is held at -20 and comes back as 340.
    for (Case c : {Case{-10, -20, 20, -10}, Case{-30, -20, 20, -20}, Case{30, -20, 20, 20}, Case{179, -20, 20, 20},
                   Case{-179, -20, 20, -20}, Case{0, -20, 20, 0}, Case{350, -20, 20, 350}, Case{370, -20, 20, 370},
                   Case{200, -20, 20, 340}, Case{50, 0, 90, 50}, Case{100, 0, 90, 90}})
        EXPECT_FLOAT_EQ(br::clampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
}

TEST(BikeRules, RollFromSteering) {
    struct Case {
        float h, kmh, roll;
    };
    // Roll is opposite in sign to the steering and is their product with speed, held within 20°
    // either way: 2 × 15 = 30 becomes -20.
    for (Case c : {Case{1, 10, -10}, Case{1, 15, -15}, Case{2, 15, -20}, Case{-1, 15, 15}, Case{-2, 15, 20},
                   Case{0.5f, 15, -7.5f}})
        EXPECT_FLOAT_EQ(br::leanRoll(c.h, c.kmh), c.roll) << c.h << " " << c.kmh;
}

TEST(BikeRules, RearSpringStiffensWithTheNoseUpAndRelaxes) {
    const int normal = 30000;
    // Pitch arrives as a 0 to 360 Euler angle, so 350 means 10° nose up. 10 × 500 = 5000 and 40 ×
    // 500 = 20000; 45° adds no more than 40° does.
    EXPECT_FLOAT_EQ(br::wheelieRearSpring(30000, normal, 350), normal + 5000.0f);   // 10° up
    EXPECT_FLOAT_EQ(br::wheelieRearSpring(30000, normal, 315), normal + 20000.0f);  // 45° up
    EXPECT_FLOAT_EQ(br::wheelieRearSpring(30000, normal, 320), normal + 20000.0f);  // exactly 40° up
    EXPECT_FLOAT_EQ(br::wheelieRearSpring(31234, normal, 10), 31234.0f);            // nose down: untouched
    // Relaxation: 500 per step, may end up to 500 below normal.
    float s = normal + 20000.0f;
    int steps = 0;
    while (s > normal) {
        s = br::rearSpringRelaxed(s, normal);
        ++steps;
    }
    EXPECT_EQ(steps, 40);
    EXPECT_FLOAT_EQ(s, normal);
    // Any value above normal loses the whole 500, even when only 200 over; the next call finds it
    // below normal and leaves it.
    EXPECT_FLOAT_EQ(br::rearSpringRelaxed(30200, normal), 29700.0f);
    EXPECT_FLOAT_EQ(br::rearSpringRelaxed(29700, normal), 29700.0f);
}

TEST(BikeRules, FrontSpringCollapsesThenRecoversIn40Steps) {
    bool blocked = true;
    float s = 20000;
    // `blocked` is passed by reference and cleared here. The same call drops the spring to 0 and
    // adds the first 500, which is why the count below starts at 1 and 20000 / 500 = 40 includes
    // it.
    s = br::frontSpringRecovered(s, 20000, blocked, 0);
    EXPECT_FALSE(blocked);
    EXPECT_FLOAT_EQ(s, 500.0f);
    int steps = 1;
    while (s < 20000) {
        s = br::frontSpringRecovered(s, 20000, blocked, 0);
        ++steps;
    }
    EXPECT_EQ(steps, 40);
    EXPECT_FLOAT_EQ(s, 20000.0f);
    // A normal value off the 500 grid ends up to 500 above it and stays.
    blocked = true;
    s = br::frontSpringRecovered(0, 1200, blocked, 0);
    s = br::frontSpringRecovered(s, 1200, blocked, 0);
    s = br::frontSpringRecovered(s, 1200, blocked, 0);
    EXPECT_FLOAT_EQ(s, 1500.0f);
    EXPECT_FLOAT_EQ(br::frontSpringRecovered(s, 1200, blocked, 0), 1500.0f);
}

TEST(BikeRules, SwingArmAngle) {
    EXPECT_NEAR(br::swingArmPitch(0.08f), 0.0f, 1e-5f);
    EXPECT_NEAR(br::swingArmPitch(0.10f), 2.0f, 1e-5f);
}

TEST(BikeRules, WheelieCentreOfMass) {
    EXPECT_NEAR(br::wheelieCoMForward(0.08f, 1.4f), 0.08f - 1.0f, 1e-6f);
    struct Case {
        float roll, kmh, y;
    };
    // The base height is 1.4 / 2.8 - 1 = -0.5, from which speed / 300 is taken. Lean adds roll /
    // 30 only once the sum reaches the 0.5 cap: 9° at 30 km/h makes 0.4 and leaves just the speed
    // term, 15° makes 0.6 and is capped.
    for (Case c : {Case{0, 0, -0.5f}, Case{0, 30, -0.6f}, Case{0, 150, -1.0f},  // speed term capped at 0.5
                   Case{0, 120, -0.9f},                                         // 0.4, below the cap
                   Case{9, 30, -0.6f},                                          // lean 0.3 + 0.1 stays
                   Case{15, 30, -1.0f},                                         // lean 0.5 + 0.1: cap
                   Case{345, 30, -1.0f},                                        // leaning right 15°
                   Case{100, 30, -0.6f}})                                       // no lean term at 100
        EXPECT_NEAR(br::wheelieCoMHeight(1.4f, c.roll, c.kmh), c.y, 1e-5f) << c.roll << " " << c.kmh;
    EXPECT_NEAR(br::wheelieCoMHeight(2.0f, 0, 150), 2.0f / 2.8f - 1.5f, 1e-5f);
}

TEST(BikeRules, BrakeButtonAndReverseTorques) {
    EXPECT_FLOAT_EQ(br::buttonBrakeTorque(-1, 3000), 3000.0f);
    EXPECT_FLOAT_EQ(br::buttonBrakeTorque(0, 3000), 0.0f);
    // The quarter matters: float equality here tolerates only a few units in the last place, so a
    // plain 1500 would fail.
    EXPECT_FLOAT_EQ(br::buttonBrakeTorque(-0.5f, 3000), -0.25f + 1500.0f);
    EXPECT_FLOAT_EQ(br::reverseTorque(2000, -1, 0), -1000.0f);
    // Half of 2000 backwards is -1000, and 5 km/h takes off 5 × 100.
    EXPECT_FLOAT_EQ(br::reverseTorque(2000, -1, 5), -500.0f);
}

TEST(BikeRules, CameraRollIsATenthOfTheLean) {
    struct Case {
        float roll, previous, expected;
    };
    // Roll is first read as signed, so 181 means -179 and gives -17.9. At exactly 0 and 180 the
    // previous camera roll is kept.
    for (Case c : {Case{350, 0, -1}, Case{20, 0, 2}, Case{0, 1.5f, 1.5f}, Case{180, -3, -3}, Case{179, 0, 17.9f},
                   Case{181, 0, -17.9f}})
        EXPECT_NEAR(br::cameraRoll(c.roll, c.previous), c.expected, 1e-4f) << c.roll;
}
