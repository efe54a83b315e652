#pragma once
// Picks the graphics quality level and the physics step lengths from the device's memory when its
// scene starts; they stay for the rest of the run.
#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"

namespace game {

class Quality_Seetings : public engine::Behaviour {
public:
    ENGINE_TYPE(Quality_Seetings)

    static constexpr int kLowQualityLevel = 0;
    static constexpr int kHighQualityLevel = 3;

    float high_Quality_Fixed_Step = 0.02f;   // (s) physics step
    float high_Quality_Maximum_Step = 0.1f;  // (s) largest frame time the physics catches up on
    float Low_Quality_Fixed_Step = 0.02f;    // (s)
    float Low_Quality_Maximum_Step = 0.1f;   // (s)

    void start() override;

    template <class V> void reflect(V& v) {
        v.field("high_Quality_Fixed_Step", high_Quality_Fixed_Step);
        v.field("high_Quality_Maximum_Step", high_Quality_Maximum_Step);
        v.field("Low_Quality_Fixed_Step", Low_Quality_Fixed_Step);
        v.field("Low_Quality_Maximum_Step", Low_Quality_Maximum_Step);
    }
};

}  // namespace game
