#pragma once
// One level of the gameplay scene. Every level lives side by side in the one scene; set-up keeps
// the chosen level's root and destroys the others.
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "game/gameplay/ItemSpawner.h"
#include "game/gameplay/Objectives_Info.h"

namespace game {

struct Level_Data {
    engine::Ref<engine::SceneObject> LevelObject;       // root of everything that belongs only to this level
    engine::Ref<engine::SceneObject> playerSpawnPoint;  // bike spawn; also the first put-back placement
    std::vector<ItemSpawner> Items;
    std::vector<Objectives_Info> Objectives;  // completed strictly in order; none: the level can only be lost
    bool isTimeBased = false;
    int Minutes = 0;  // (min) of the time limit, read only when isTimeBased
    int Seconds = 0;  // (s) of the time limit; limit = Minutes × 60 + Seconds of scaled time
    bool GiveReward = false;
    int coinsReward = 0;                        // coins paid on completion; a rewarded video pays twice this once more
    engine::Ref<engine::SceneObject> cutScene;  // may be empty
    bool isCutScene = false;                    // show cutScene 0.8 s (scaled) after the scene starts
    float parTime = 0;  // (s) of the level's scripted ride from the start control to the finish; 0: none

    template <class V> void reflect(V& v) {
        v.field("LevelObject", LevelObject);
        v.field("playerSpawnPoint", playerSpawnPoint);
        v.field("Items", Items);
        v.field("Objectives", Objectives);
        v.field("isTimeBased", isTimeBased);
        v.field("Minutes", Minutes);
        v.field("Seconds", Seconds);
        v.field("GiveReward", GiveReward);
        v.field("coinsReward", coinsReward);
        v.field("cutScene", cutScene);
        v.field("isCutScene", isCutScene);
        v.field("parTime", parTime);
    }
};

}  // namespace game
