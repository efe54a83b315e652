#pragma once
// A decoration that, a set time after it is enabled, flies into the chase camera while turning
// towards the bike, then jumps back to where it was enabled and hides. Enabling it again starts
// the whole cycle anew. It needs the gameplay scene's chase camera and spawned bike; until both
// exist it waits where it is.
#include "engine/core/Behaviour.h"
#include "engine/math/Math.h"

namespace engine {
class AuthoringReport;
}

namespace game {

class deactiveTimed : public engine::Behaviour {
public:
    ENGINE_TYPE(deactiveTimed)

    float deactiveTime = 0;  // (s, scaled) from enabling to the start of the flight

    // ---- run time ----
    engine::Vec3 initPosition{0.0f};  // world position at enabling
    engine::Quat rotation{1, 0, 0, 0};  // world orientation at enabling
    bool go = false;                    // the flight is under way
    float multiply = 0;                 // (m/s) flight speed

    static constexpr float kLowEndSpeed = 90;  // (m/s) at or below the low-end memory size
    static constexpr float kSpeed = 40;        // (m/s) otherwise
    static constexpr float kTurnRate = 100;    // (rad/s) towards the bike

    // Content checks: what the loader cannot tell from the fields alone.
    void checkAuthoring(engine::AuthoringReport& report) const;
    void onEnable() override;
    void lateUpdate() override;
    // Back to the enabling pose, hidden.
    void DeactiveObject();

    template <class V> void reflect(V& v) {
        v.field("deactiveTime", deactiveTime);
        v.field("go", go);
        v.field("multiply", multiply);
        v.method("DeactiveObject", &deactiveTimed::DeactiveObject);
    }

private:
    engine::Sequence startFlight();
};

}  // namespace game
