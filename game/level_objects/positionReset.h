#pragma once
// The bike's fall detector, on the bike's root object. Touching a fall volume (a trigger whose
// tag is the bike's tagTOFall) shows the fall notice and, after a scaled wait, asks the gameplay
// controller to put the bike back at the last checkpoint. One fall starts one reset: `fallen`
// stays set until the controller's put-back clears it.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"

namespace engine {
class Collider;
}

namespace game {

class ZLT_GameController;

class positionReset : public engine::Behaviour {
public:
    ENGINE_TYPE(positionReset)

    std::string tagTOFall = "fall";  // tag of the level's fall volumes
    bool fallen = false;             // a fall was detected and the bike is not back yet
    float waitForReset = 0;          // (s, scaled) first wait while the notice plays

private:
    engine::Ref<ZLT_GameController> _GameController;

public:
    // The wait after waitForReset before the bike is put back (scaled seconds).
    static constexpr float kExtraWait = 3.5f;

    void awake() override;
    void onTriggerEnter(engine::Collider& other) override;
    // A fall found some other way than a fall volume (the bike's watchdog): the same notice and
    // put-back, and the same latch.
    void startFall();
    engine::Sequence fallenReset();

    template <class V> void reflect(V& v) {
        v.field("tagTOFall", tagTOFall);
        v.field("fallen", fallen);
        v.field("waitForReset", waitForReset);
    }
};

}  // namespace game
