#pragma once
// Turns its object by fixed angles about its own axes on every frame. The speed is per frame, not
// per second, and ignores the time scale: the prop turns at the frame rate and keeps turning
// while the game is paused.
#include "engine/core/Behaviour.h"

namespace game {

class rotate : public engine::Behaviour {
public:
    ENGINE_TYPE(rotate)

    float XSpeed = 2;  // (degrees per frame) about the local x axis
    float YSpeed = 2;  // (degrees per frame) about the local y axis
    float ZSpeed = 2;  // (degrees per frame) about the local z axis

    void update() override;

    template <class V> void reflect(V& v) {
        v.field("XSpeed", XSpeed);
        v.field("YSpeed", YSpeed);
        v.field("ZSpeed", ZSpeed);
    }
};

}  // namespace game
