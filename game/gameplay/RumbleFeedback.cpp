/*
 * Turns changes between frames into gamepad pulses: update() compares the bike's crash flag and
 * downward speed with those kept from its previous call.
 */
#include "game/gameplay/RumbleFeedback.h"

#include <algorithm>

#include "engine/core/Preferences.h"
#include "engine/input/Input.h"
#include "game/bike/BikeController.h"

namespace game {

bool RumbleFeedback::enabled() { return engine::Preferences::getInt(kVibrationKey, 1) != 0; }

void RumbleFeedback::update(const BikeController* bike, const engine::Vec3& velocity) {
    const bool crashed = bike && bike->crashed;
    if (crashed && !wasCrashed_ && enabled()) engine::Input::rumble(0.9f, 0.5f);
    // Stored even with rumble switched off, so turning it on during a crash does not set off a
    // late pulse.
    wasCrashed_ = crashed;

    const float falling = std::max(0.0f, -velocity.y);
    // Falling at 10.5 m/s and then at 2 loses 8.5, more than 4, so it is a landing; its strength
    // is 4.5 / 9 × 0.7 + 0.3 = 0.65.
    if (fallSpeed_ >= kHardLandingSpeed && fallSpeed_ - falling >= kLandingStop && enabled()) {
        // Harder landings shake harder: 6 m/s a light knock, 15 m/s and more the full motor.
        const float strength = std::clamp((fallSpeed_ - kHardLandingSpeed) / 9.0f, 0.0f, 1.0f) * 0.7f + 0.3f;
        engine::Input::rumble(strength, 0.25f);
    }
    fallSpeed_ = falling;
}

void RumbleFeedback::checkpoint() {
    if (enabled()) engine::Input::rumble(0.35f, 0.15f);
}

}  // namespace game
