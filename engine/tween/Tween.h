#pragma once
// The tweening package: rotation tweens of a transform over a duration.
//
// A tween advances in one of four update modes, fixed when it is created from the package's
// default (a global setting the game switches around its stunts):
//   Normal: every frame, after timed calls and sequences (scaled frame time)
//   Late:   every frame, after the late updates (scaled frame time)
//   Fixed:  every physics step (the step length)
//   Manual: only when tween::manualUpdate is called
// A tween whose target object is destroyed ends quietly: no further writes, no completion call.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "engine/core/Reflect.h"
#include "engine/math/Math.h"

namespace engine {

class Transform;

namespace tween {

enum class UpdateMode { Normal = 0, Late = 1, Fixed = 2, Manual = 3 };

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InExpo,
    OutExpo,
    InOutExpo,
};

// Fast: along the shortest arc between the start and end orientation, so it never turns more than
// 180 degrees (a full 360 flip ends where it began and does not turn at all).
// FastBeyond360: the Euler angles themselves are interpolated, so 360 is a full turn.
enum class RotateMode { Fast, FastBeyond360 };

enum class LoopType { Restart, Yoyo };

// Content and scenarios name the members ("Late") or give the value (1).
ENGINE_ENUM(UpdateMode, Normal, Late, Fixed, Manual)
ENGINE_ENUM(Ease, Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic,
            InQuart, OutQuart, InOutQuart, InExpo, OutExpo, InOutExpo)
ENGINE_ENUM(RotateMode, Fast, FastBeyond360)
ENGINE_ENUM(LoopType, Restart, Yoyo)

// Eased progress for t in [0, 1]; 0 and 1 map to themselves.
float evaluate(Ease ease, float t);
std::string_view easeName(Ease ease);
std::optional<Ease> easeFromName(std::string_view name);

// --- global settings ---
void setDefaultUpdateMode(UpdateMode mode);
UpdateMode defaultUpdateMode();
void setDefaultEase(Ease ease);  // out quad unless changed
Ease defaultEase();

// A handle to a running tween. It reads back as inactive once the tween completed, was killed or
// lost its target; every setter is then a no-op, so holding a stale handle is harmless.
class Tween {
public:
    Tween() = default;

    bool active() const;
    float elapsed() const;   // (s) within the current loop
    float duration() const;  // (s) one loop
    int completedLoops() const;
    UpdateMode updateMode() const;

    Tween& setEase(Ease ease);
    Tween& setLoops(int loops, LoopType type = LoopType::Restart);  // -1 loops for ever
    Tween& setMode(RotateMode mode);
    Tween& setUpdate(UpdateMode mode);
    Tween& onComplete(std::function<void()> callback);

    // Stops now. With `complete` the end value is applied and the completion call runs.
    void kill(bool complete = false);

    bool operator==(const Tween&) const = default;

private:
    friend Tween makeTween(uint32_t, uint32_t);
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

// Relative rotation of the object's world rotation by Euler angles (degrees): the end orientation
// is the Euler angles at creation plus `eulerDegrees`. Fast mode, default ease, one loop.
Tween rotateBy(Transform& target, const Vec3& eulerDegrees, float durationSeconds);
// Same, on the local rotation.
Tween localRotateBy(Transform& target, const Vec3& eulerDegrees, float durationSeconds);
// Absolute rotation to the given Euler angles (degrees), world space.
Tween rotateTo(Transform& target, const Vec3& eulerDegrees, float durationSeconds);

// Advances every tween of one mode by `dt` seconds. The tween system calls this for the first
// three modes; game code calls manualUpdate for Manual tweens.
void update(UpdateMode mode, float dt);
inline void manualUpdate(float dt) { update(UpdateMode::Manual, dt); }

int killTweensOf(const Transform& target, bool complete = false);
void killAll();
int activeCount();
// Kills every tween and restores the default settings.
void reset();

}  // namespace tween
}  // namespace engine
