#pragma once
// One bike of the garage catalogue, authored in the garage scene in the same order as the
// gameplay scene's bike templates (the index is the bike's identity between the two scenes; the
// Name is its identity in the save).
#include <string>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace game {

struct PlayerAttributes {
    std::string Name;
    std::string Info;                               // shown while the bike waits for a level
    engine::Ref<engine::SceneObject> PlayerObject;  // showroom model; only the shown bike's is active
    int Speed = 0;                                  // (km/h) top speed; bar full at kFullSpeed
    int Handling = 0;                               // 0 .. 100
    int Acceleration = 0;                           // bar full at kFullAcceleration
    bool Locked = false;                            // authored first value; then from the save or from level progress
    int cashPrice = 0;                              // (coins) for bikes without a level requirement
    int LevelRequired = -1;                         // > 0: locked while the unlocked level is below it; never bought

    static constexpr float kFullSpeed = 360.0f;
    static constexpr float kFullHandling = 100.0f;
    static constexpr float kFullAcceleration = 150.0f;

    bool levelGated() const { return LevelRequired > 0; }

    template <class V> void reflect(V& v) {
        v.field("Name", Name);
        v.field("Info", Info);
        v.field("PlayerObject", PlayerObject);
        v.field("Speed", Speed);
        v.field("Handling", Handling);
        v.field("Acceleration", Acceleration);
        v.field("Locked", Locked);
        v.field("cashPrice", cashPrice);
        v.field("LevelRequired", LevelRequired);
    }
};

}  // namespace game
