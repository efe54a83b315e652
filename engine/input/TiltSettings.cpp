/*
 * Loads and saves the player's tilt steering, checking values in both directions. On loading, a
 * value out of range is dropped for the default, so a stored 3 gives 1. On saving, the value goes
 * through clamped() first, so 3 is written as 2.
 */
#include "engine/input/TiltSettings.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Preferences.h"

namespace engine {
namespace {
constexpr const char* kSensitivity = "tilt.sensitivity";
constexpr const char* kInvert = "tilt.invert";
constexpr int kNoValue = -0x7fffffff;  // a stored int never takes this value
}  // namespace

TiltSettings TiltSettings::load() {
    TiltSettings t;
    if (Preferences::hasKey(kSensitivity)) {
        float v = Preferences::getFloat(kSensitivity, std::nanf(""));
        // An int under the key wins over the float. If both reads find nothing, v stays NaN and
        // fails the test below.
        if (const int whole = Preferences::getInt(kSensitivity, kNoValue); whole != kNoValue) v = float(whole);
        if (std::isfinite(v) && v >= kMinSensitivity && v <= kMaxSensitivity) t.sensitivity = v;
        else
            log::warning("Settings: {} is not a number in {} .. {}; using the default", kSensitivity, kMinSensitivity,
                         kMaxSensitivity);
    }
    if (Preferences::hasKey(kInvert)) {
        const int v = Preferences::getInt(kInvert, kNoValue);
        if (v == 0 || v == 1) t.invert = v == 1;
        else log::warning("Settings: {} is not 0 or 1; using the default", kInvert);
    }
    return t;
}

void TiltSettings::save() const {
    const TiltSettings t = clamped();
    Preferences::setFloat(kSensitivity, t.sensitivity);
    Preferences::setInt(kInvert, t.invert ? 1 : 0);
}

TiltSettings TiltSettings::clamped() const {
    TiltSettings t = *this;
    // std::clamp passes NaN through, so finiteness is tested first; an infinity therefore gives 1,
    // not the nearer limit.
    t.sensitivity = std::isfinite(t.sensitivity) ? std::clamp(t.sensitivity, kMinSensitivity, kMaxSensitivity) : 1.0f;
    return t;
}

}  // namespace engine
