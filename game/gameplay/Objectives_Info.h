#pragma once
// One step of a level's objective chain.
#include <string>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace game {

struct Objectives_Info {
    // May be empty. Switched off at set-up and switched on while this objective is the active one;
    // it carries the checkpoint trigger that moves the chain on.
    engine::Ref<engine::SceneObject> FinishPoint;
    // Shown in the instruction line. Empty: a warning at set-up, and the previous text stays up.
    std::string Instruction;

    template <class V> void reflect(V& v) {
        v.field("FinishPoint", FinishPoint);
        v.field("Instruction", Instruction);
    }
};

}  // namespace game
