// Wheelies and stoppies on purpose, ridden on the flat test track: the pitch a player sees for the
// keys held (nose up is positive here).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/Device.h"
#include "engine/core/Time.h"
#include "game/bike/keyboardControls.h"
#include "tests/game/bike/BikeRig.h"

namespace {

using game::kKeyboardFullForward;
using game::test::BikeRig;

struct Pitch {
    float peak = 0;        // (degrees) highest nose up
    float above20 = 0;     // (s) spent 20° or more nose up
    float last = 0;        // (degrees) at the end
};

struct StuntRig {
    BikeRig rig;
    explicit StuntRig(const char* file = "prefabs/bikes/SportBike_Red.json") {
        engine::Device::overrideMemoryMB(4096);  // time scale 1
        if (!rig.spawnTemplate(engine::Vec3(0), 0, file)) ADD_FAILURE() << rig.loadErrors;
        rig.ride(1.0f);
    }
    ~StuntRig() { engine::Device::reset(); }
    void rollTo(float kmh) {
        rig.hub->Vertical = kKeyboardFullForward;
        for (int i = 0; i < 1000 && rig.bc->bikeSpeed < kmh; ++i) rig.ride(engine::Time::fixedDeltaTime);
    }
    // Holds the stick and the rider's weight (−1 back, 1 forward) for `seconds`.
    Pitch hold(float vertical, float weight, float seconds, bool brakeButton = false) {
        rig.hub->Vertical = vertical;
        rig.hub->VerticalMassShift = weight;
        rig.hub->rearBrakeOn = brakeButton;
        Pitch p;
        rig.ride(seconds, [&] {
            const float up = -rig.pitch();
            p.peak = std::max(p.peak, up);
            if (up >= 20.0f) p.above20 += engine::Time::fixedDeltaTime;
            p.last = up;
        });
        return p;
    }
};

TEST(WheelieTest, FullThrottleWithTheWeightBackHoldsTheNoseUpForSeconds) {
    StuntRig s;
    s.rollTo(30.0f);
    const Pitch p = s.hold(1.0f, -1.0f, 5.0f);
    EXPECT_GE(p.peak, 20.0f);
    EXPECT_LE(p.peak, 45.0f);
    EXPECT_GE(p.above20, 2.0f) << "held, not a flick";
}

TEST(WheelieTest, TheWeightDecides) {
    struct Case {
        const char* name;
        float weight;
        float lowest, highest;  // (degrees) of the peak
    };
    for (Case c : {Case{"back: a wheelie", -1, 20, 45}, Case{"centred: the nose lifts a little", 0, 1, 10},
                   Case{"forward: it stays down", 1, -1, 5}}) {
        StuntRig s;
        s.rollTo(30.0f);
        const Pitch p = s.hold(1.0f, c.weight, 4.0f);
        EXPECT_GE(p.peak, c.lowest) << c.name;
        EXPECT_LE(p.peak, c.highest) << c.name;
    }
}

TEST(WheelieTest, WeightForwardOrLettingGoBringsItDown) {
    struct Case {
        const char* name;
        float vertical, weight;
    };
    for (Case c : {Case{"weight forward on \"2\"", 1, 1}, Case{"back to the stick", kKeyboardFullForward, 0},
                   Case{"off the throttle", 0, 0}}) {
        StuntRig s;
        s.rollTo(30.0f);
        ASSERT_GE(s.hold(1.0f, -1.0f, 2.0f).last, 15.0f) << c.name;
        const Pitch down = s.hold(c.vertical, c.weight, 3.0f);
        EXPECT_LT(down.last, 3.0f) << c.name;
        EXPECT_LT(down.peak, 30.0f) << c.name << ": no further up first";
    }
}

// Leaning back on "2" from a standstill is the strongest wheelie there is: every bike of the
// garage rises into it and none goes over backwards.
TEST(WheelieTest, EveryGarageBikeWheeliesFromAStandstillWithoutGoingOver) {
    for (const char* file :
         {"prefabs/bikes/SportBike_Red.json", "prefabs/bikes/SportBike_Blue.json", "prefabs/bikes/TrailBike_Green.json",
          "prefabs/bikes/CruiserBike_Black.json", "prefabs/bikes/RacerBike_Yellow.json"}) {
        StuntRig s(file);
        const Pitch p = s.hold(1.0f, -1.0f, 6.0f);
        EXPECT_GE(p.above20, 2.0f) << file;
        EXPECT_LT(p.peak, 50.0f) << file;
    }
}

// --- stoppies: the brake button with the stick back and the weight forward ----------------------

// Let go of the button and the nose comes down, the stick still braking the rear.
TEST(StoppieTest, LettingGoOfTheButtonBringsItDown) {
    for (float kmh : {60.0f, 90.0f}) {
        StuntRig s;
        s.rollTo(kmh);
        float dive = 0;
        s.rig.hub->Vertical = -1;
        s.rig.hub->VerticalMassShift = 1;
        s.rig.hub->rearBrakeOn = true;
        for (int i = 0; i < 200 && dive < 20.0f; ++i) {
            s.rig.ride(engine::Time::fixedDeltaTime);
            dive = s.rig.pitch();
        }
        ASSERT_GE(dive, 20.0f) << kmh << " km/h: the rear comes up";
        s.rig.hub->rearBrakeOn = false;
        float deepest = dive;
        s.rig.ride(3.0f, [&] { deepest = std::max(deepest, s.rig.pitch()); });
        EXPECT_LT(deepest, 45.0f) << kmh << " km/h";
        EXPECT_NEAR(s.rig.pitch(), 0.0f, 3.0f) << kmh << " km/h: back on both wheels";
    }
}

// A rider who works the button, seeing the pitch a fifth of a second late, holds the stoppie
// through the whole stop from any speed and never goes over the bars.
TEST(StoppieTest, WorkingTheButtonHoldsItThroughTheStop) {
    for (float kmh : {40.0f, 60.0f, 90.0f}) {
        StuntRig s;
        s.rollTo(kmh);
        s.rig.hub->Vertical = -1;
        s.rig.hub->VerticalMassShift = 1;
        std::vector<float> seen;
        float held = 0, deepest = 0;  // (s) with the nose 10-40° down; (degrees)
        int step = 0;
        s.rig.ride(5.0f, [&] {
            const float dive = s.rig.pitch();
            seen.push_back(dive);
            deepest = std::max(deepest, dive);
            if (dive >= 10.0f && dive <= 40.0f) held += engine::Time::fixedDeltaTime;
            if (step++ % 5 == 0 && seen.size() > 15) {
                const float late = seen[seen.size() - 11], before = seen[seen.size() - 16];
                s.rig.hub->rearBrakeOn = late + (late - before) * 3.0f < 25.0f && s.rig.bc->bikeSpeed > 3.0f;
            }
        });
        EXPECT_LT(deepest, 45.0f) << kmh << " km/h";
        EXPECT_GE(held, 0.4f) << kmh << " km/h";
        EXPECT_LT(s.rig.bc->bikeSpeed, 5.0f) << kmh << " km/h: stopped (the stick held back then reverses)";
        EXPECT_NEAR(s.rig.pitch(), 0.0f, 3.0f) << kmh << " km/h";
    }
}

}  // namespace
