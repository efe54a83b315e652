#pragma once
// A trigger volume in a level: a checkpoint, or with finishPoint set, the finish of the run.
// The first time the bike drives through it, it records where the bike is put back after a fall,
// shows the checkpoint notice (checkpoints only), chimes, and moves the level on to its next
// objective; a finish point also stops the bike and ends the player's control. After that first
// pass it ignores everything for the rest of the scene.
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace engine {
class AuthoringReport;
class Collider;
}

namespace game {

class ZLT_GameController;

class checkPoint : public engine::Behaviour {
public:
    ENGINE_TYPE(checkPoint)

    bool finishPoint = false;                        // true: the finish of the run; false: a checkpoint
    bool checkPointClear = false;                    // latched at the first pass by the bike
    engine::Ref<engine::SceneObject> resetPosition;  // put-back placement once passed; may be empty

private:
    engine::Ref<engine::SceneObject> pressFx;  // "ButtonPress": its audio source chimes
    engine::Ref<ZLT_GameController> _GameController;

public:
    // Content checks: what the loader cannot tell from the fields alone.
    void checkAuthoring(engine::AuthoringReport& report) const;
    void onEnable() override;
    void onTriggerEnter(engine::Collider& other) override;

    template <class V> void reflect(V& v) {
        v.field("finishPoint", finishPoint);
        v.field("checkPointClear", checkPointClear);
        v.field("resetPosition", resetPosition);
    }
};

}  // namespace game
