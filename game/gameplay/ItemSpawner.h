#pragma once
// A level prop moved to its place when the level is set up.
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace game {

struct ItemSpawner {
    engine::Ref<engine::SceneObject> Item;        // the object to move
    engine::Ref<engine::SceneObject> SpawnPoint;  // its world position and rotation are taken

    template <class V> void reflect(V& v) {
        v.field("Item", Item);
        v.field("SpawnPoint", SpawnPoint);
    }
};

}  // namespace game
