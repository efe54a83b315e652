#pragma once
// The player's tilt steering: how strongly a tilt of the device steers, and whether it steers the
// other way. Kept in the preference store ("tilt.sensitivity", "tilt.invert").
namespace engine {

struct TiltSettings {
    static constexpr float kMinSensitivity = 0.5f, kMaxSensitivity = 2.0f;
    float sensitivity = 1.0f;  // times the device's reading (1: as the device reports it)
    bool invert = false;       // tilting right steers left

    // Read from the preference store; a broken value warns and keeps its default.
    static TiltSettings load();
    void save() const;
    // Within kMinSensitivity .. kMaxSensitivity (a NaN gives the default).
    TiltSettings clamped() const;
};

}  // namespace engine
