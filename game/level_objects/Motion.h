#pragma once
// A stunt ramp's trigger. Every time the bike drives through, it pushes the bike's rigid body
// with the authored accelerations and starts the rider's stunts, in the order 1, 2, 3, 4 of the
// flags that are set. There is no latch: each pass pushes again.
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"

namespace engine {
class AuthoringReport;
class Collider;
}

namespace game {

class Motion : public engine::Behaviour {
public:
    ENGINE_TYPE(Motion)

    float stunt_1_Force = 0;  // (m/s²) along the bike's up: the push of stunt 1
    bool stunt1 = false;
    float stunt_2_Force = 0;  // scale of upForce
    bool stunt2 = false;
    engine::Vec3 upForce{0.0f};  // (m/s² per unit of force) push of stunt 2, world axes
    float stunt_3_Force = 0;     // scale of upForce_3
    bool stunt3 = false;
    engine::Ref<engine::SceneObject> sideCamera;  // switched on by stunt 3
    engine::Vec3 upForce_3{0.0f};                 // push of stunt 3, world axes
    float stunt_4_Force = 0;                      // scale of upForce_Stunt4
    bool stunt_4 = false;
    engine::Vec3 upForce_Stunt4{0.0f};  // push of stunt 4, world axes

    // Content checks: what the loader cannot tell from the fields alone.
    void checkAuthoring(engine::AuthoringReport& report) const;
    void onTriggerEnter(engine::Collider& other) override;

    // The slow-motion stunt's wait before its spin (scaled s) and the time scale it sets, by the
    // device's memory size (MB).
    static float slowMotionDelay(int memoryMB);
    static float slowMotionTimeScale(int memoryMB);

    template <class V> void reflect(V& v) {
        v.field("stunt_1_Force", stunt_1_Force);
        v.field("stunt1", stunt1);
        v.field("stunt_2_Force", stunt_2_Force);
        v.field("stunt2", stunt2);
        v.field("upForce", upForce);
        v.field("stunt_3_Force", stunt_3_Force);
        v.field("stunt3", stunt3);
        v.field("sideCamera", sideCamera);
        v.field("upForce_3", upForce_3);
        v.field("stunt_4_Force", stunt_4_Force);
        v.field("stunt_4", stunt_4);
        v.field("upForce_Stunt4", upForce_Stunt4);
    }
};

}  // namespace game
