#pragma once
// Gamepad rumble for what a rider feels: a crash, a hard landing, a checkpoint passed. The player
// switches it off with the preference "vibration" (1 on, the default; 0 off), the same switch a
// phone's vibration reads.
#include "engine/math/Math.h"

namespace game {

class BikeController;

inline constexpr const char* kVibrationKey = "vibration";

class RumbleFeedback {
public:
    static constexpr float kHardLandingSpeed = 6.0f;  // (m/s) downward speed that counts as hard
    static constexpr float kLandingStop = 4.0f;       // (m/s) of it lost in one frame: the ground

    // Once per frame with the bike's state; rumbles on a new crash or a hard landing.
    void update(const BikeController* bike, const engine::Vec3& velocity);
    void checkpoint();

private:
    static bool enabled();
    bool wasCrashed_ = false;
    float fallSpeed_ = 0;  // (m/s) downward speed last frame, 0 while rising or level
};

}  // namespace game
