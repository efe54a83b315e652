/*
 * Eases one opacity value over time: begin() restarts the clock, update() advances it on each call
 * until the duration is spent.
 */
#include "engine/render/ScreenFader.h"

#include "engine/core/Time.h"
#include "engine/math/Math.h"

namespace engine {

void ScreenFader::begin(float from, float to, float seconds) {
    from_ = from;
    to_ = to;
    elapsed_ = 0;
    duration_ = seconds;
    // With no duration update() returns at once, so the end value is set here.
    alpha_ = seconds > 0 ? from : to;
}

void ScreenFader::fadeOut(float seconds) { begin(1, 0, seconds); }
void ScreenFader::fadeIn(float seconds) { begin(0, 1, seconds); }

void ScreenFader::update() {
    if (duration_ <= 0 || elapsed_ >= duration_) return;
    elapsed_ += Time::unscaledDeltaTime;
    const float t = math::clamp01(elapsed_ / duration_);
    alpha_ = math::lerpUnclamped(from_, to_, t * t * (3 - 2 * t));
}

}  // namespace engine
