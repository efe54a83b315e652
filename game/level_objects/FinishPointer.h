#pragma once
// Keeps the HUD direction arrow (`Point` on the same object) aimed at the finish point that is
// active now: the objective chain switches finish points on one at a time, and the arrow has a
// single target, so this hands it the current one every frame. After the last objective the
// arrow keeps its last target.
#include "engine/core/Behaviour.h"

namespace game {

class FinishPointer : public engine::Behaviour {
public:
    ENGINE_TYPE(FinishPointer)

    void update() override;

    template <class V> void reflect(V&) {}
};

}  // namespace game
