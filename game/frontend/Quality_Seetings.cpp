#include "game/frontend/Quality_Seetings.h"

#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/DeviceClass.h"

namespace game {

void Quality_Seetings::start() {
    const bool low = isLowEndDevice();
    float step = low ? Low_Quality_Fixed_Step : high_Quality_Fixed_Step;
    float maximum = low ? Low_Quality_Maximum_Step : high_Quality_Maximum_Step;
    // A zero or negative step would stop (or spin) the physics for the rest of the run.
    if (!(step > 0)) {
        engine::log::error("Quality_Seetings: the physics step {} s is not positive; keeping {} s", step,
                           engine::Time::fixedDeltaTime);
        step = engine::Time::fixedDeltaTime;
    }
    if (!(maximum >= step)) maximum = step;
    engine::Device::setQualityLevel(low ? kLowQualityLevel : kHighQualityLevel);
    engine::Time::fixedDeltaTime = step;
    engine::Time::maximumDeltaTime = maximum;
}

}  // namespace game
