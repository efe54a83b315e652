#pragma once
// The screen-fade package: a full-screen black overlay. fadeOut(t) starts fully black and clears
// over t seconds of real time (so it also runs while the game is paused or in slow motion);
// fadeIn(t) goes the other way. The renderer darkens the scene and the UI by it as such an
// overlay would.
#include "engine/core/Behaviour.h"

namespace engine {

class ScreenFader : public Behaviour {
public:
    ENGINE_TYPE(ScreenFader)

    void fadeOut(float seconds);            // black -> clear
    void fadeIn(float seconds);             // clear -> black
    float alpha() const { return alpha_; }  // 0 clear .. 1 black
    bool fading() const { return duration_ > 0 && elapsed_ < duration_; }

    void update() override;

    template <class V> void reflect(V& v) {
        v.method("fadeOut", &ScreenFader::fadeOut);
        v.method("fadeIn", &ScreenFader::fadeIn);
    }

private:
    float from_ = 0, to_ = 0, alpha_ = 0;
    float duration_ = 0, elapsed_ = 0;  // (s) real time
    void begin(float from, float to, float seconds);
};

}  // namespace engine
