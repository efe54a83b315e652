#pragma once
// Joins the tweening package to the frame: Normal tweens after the timed calls and sequences,
// Late tweens after the late updates, Fixed tweens on every physics step. A new system starts the
// package afresh (no tweens, per-frame default mode, out-quad easing).
#include "engine/core/App.h"

namespace engine {

class TweenSystem : public System {
public:
    TweenSystem();
    ~TweenSystem() override;

    void fixedStep(float dt) override;
    void afterUpdate() override;
    void afterLateUpdate() override;
};

}  // namespace engine
