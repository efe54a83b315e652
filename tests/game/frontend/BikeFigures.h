#pragma once
// How a bike template rides, measured on the flat test track of BikeRig: top speed under full
// throttle, 0-100 km/h, and the yaw rate of full steering at 50 km/h. The garage's stat bars are
// authored from these figures (content/prefabs/bikes/README.md); the catalogue test and the bench
// share this one measurement.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/Game.h"
#include "tests/game/bike/BikeRig.h"

namespace game::test {

struct BikeFigures {
    float topSpeed = 0;       // (km/h) full throttle for 16 s
    float zeroToHundred = 0;  // (s) 0 when it never got there
    float yawRate = 0;        // (deg/s) full steering held 1 s from 50 km/h
    bool stayedUpright = true;

    // The garage's integer stats (bars fill at 360, 100 and 150).
    int speedStat() const { return static_cast<int>(std::lround(topSpeed)); }
    // Yaw rate times 2: 50 deg/s at 50 km/h fills the bar.
    int handlingStat() const { return std::clamp(static_cast<int>(std::lround(yawRate * 2.0f)), 0, 100); }
    // Mean 0-100 acceleration in (km/h)/s, times 5: 5.5 s gives 91, 3.3 s fills the bar.
    int accelerationStat() const {
        return zeroToHundred > 0 ? std::min(150, static_cast<int>(std::lround(500.0f / zeroToHundred))) : 0;
    }
};

inline bool measureBike(const std::string& templateFile, BikeFigures& out, std::string& error) {
    game::registerAllTypes();  // the gameplay templates carry audio, stunts and fall reset as well
    auto upright = [](const BikeRig& r) { return std::fabs(r.roll()) < 45.0f && std::fabs(r.pitch()) < 60.0f; };
    {
        BikeRig rig;
        if (!rig.spawnTemplate(engine::Vec3(0), 0, templateFile.c_str())) {
            error = rig.loadErrors;
            return false;
        }
        rig.ride(1.0f);
        rig.hub->Vertical = 1;
        double t = 0;
        rig.ride(16.0f, [&] {
            t += engine::Time::fixedDeltaTime;
            out.topSpeed = std::max(out.topSpeed, rig.bc->bikeSpeed);
            if (out.zeroToHundred == 0 && rig.bc->bikeSpeed >= 100.0f) out.zeroToHundred = static_cast<float>(t);
            out.stayedUpright = out.stayedUpright && upright(rig);
        });
    }
    {
        BikeRig rig;
        if (!rig.spawnTemplate(engine::Vec3(0), 0, templateFile.c_str())) {
            error = rig.loadErrors;
            return false;
        }
        rig.ride(1.0f);
        rig.hub->Vertical = 0.6f;
        for (int i = 0; i < 1500 && rig.bc->bikeSpeed < 50.0f; ++i) rig.ride(engine::Time::fixedDeltaTime);
        rig.hub->Vertical = 0.35f;
        rig.hub->Horizontal = 1;
        const float yaw0 = rig.bike->transform().eulerAngles().y;
        rig.ride(1.0f, [&] { out.stayedUpright = out.stayedUpright && upright(rig); });
        float d = rig.bike->transform().eulerAngles().y - yaw0;
        if (d < -180) d += 360;
        if (d > 180) d -= 360;
        out.yawRate = d;
    }
    return true;
}

}  // namespace game::test
