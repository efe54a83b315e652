#pragma once
// An authored tween on a scene object (a notice that wobbles when it appears, a spinning prop):
// a relative rotation of the object's local rotation, started by play() or on every enabling.
// Each play starts again from the pose the object had when it woke, so replays do not add up.
#include "engine/core/Behaviour.h"
#include "engine/math/Math.h"
#include "engine/tween/Tween.h"

namespace engine {

class TweenAnimation : public Behaviour {
public:
    ENGINE_TYPE(TweenAnimation)

    Vec3 rotation{0.0f, 0.0f, 10.0f};  // (degrees) local Euler turn of one loop
    float duration = 0.25f;            // (s) one loop
    int loops = 2;                     // -1 for ever
    tween::LoopType loopType = tween::LoopType::Yoyo;
    tween::Ease ease = tween::Ease::OutQuad;
    bool playOnEnable = false;

    template <class V> void reflect(V& v) {
        v.field("rotation", rotation);
        v.field("duration", duration);
        v.field("loops", loops);
        v.field("loopType", loopType);
        v.field("ease", ease);
        v.field("playOnEnable", playOnEnable);
        v.method("Play", &TweenAnimation::play);
        v.method("Stop", &TweenAnimation::stop);
    }

    void awake() override;
    void onEnable() override;
    void onDisable() override;

    void play();
    void stop();  // back to the rest pose
    bool playing() const { return tween_.active(); }

private:
    Quat rest_{1, 0, 0, 0};
    tween::Tween tween_;
};

}  // namespace engine
