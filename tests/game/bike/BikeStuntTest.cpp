// Wheelies and stoppies on purpose, ridden on the flat test track: the pitch a player sees for the
// keys held (nose up is positive here).
#include <gtest/gtest.h>

#include <algorithm>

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

}  // namespace
