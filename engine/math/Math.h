#pragma once
// GLM types plus the conventions every game component relies on:
//   x right, y up, z forward; metres and degrees in every interface;
//   Euler (x, y, z) = roll about z first, then pitch about x, then yaw about y (q = yaw * pitch * roll);
//   positive pitch lowers the nose, positive yaw turns right, positive roll lowers the left side;
//   angles read back lie in [0, 360).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat3 = glm::mat3;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
    Vec4 vec() const { return {r, g, b, a}; }
};

namespace math {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

// Euler angles in degrees <-> quaternion, by the convention above.
Quat fromEuler(const Vec3& degrees);
inline Quat fromEuler(float x, float y, float z) { return fromEuler(Vec3(x, y, z)); }
Vec3 toEuler(const Quat& q);  // each component in [0, 360)

Quat angleAxis(float degrees, const Vec3& axis);
// Orientation whose z axis is `forward` and whose y axis is as close to `up` as possible.
Quat lookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
float angleBetween(const Quat& a, const Quat& b);                       // degrees, [0, 180]
float angleBetween(const Vec3& a, const Vec3& b);                       // degrees, [0, 180]
float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);  // degrees, (-180, 180]
Quat fromToRotation(const Vec3& from, const Vec3& to);

// Rounds halves to even: 12.5 -> 12, 13.5 -> 14.
int roundToInt(float v);
float round(float v);

inline float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }
// The factor is clamped to [0, 1].
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }
inline float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
float inverseLerp(float a, float b, float v);
// Wraps to [0, 360).
float repeatAngle(float degrees);
// Shortest signed difference b - a in (-180, 180].
float deltaAngle(float a, float b);
// Interpolates along the shorter arc; the factor is clamped.
float lerpAngle(float a, float b, float t);
// Never overshoots the target.
float moveTowards(float current, float target, float maxDelta);
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);
float moveTowardsAngle(float current, float target, float maxDelta);
Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees);
// Turns the direction of `current` towards that of `target` by at most maxRadians (radians, not
// degrees) and moves its length towards the target's by at most maxLengthDelta; a zero vector on
// either side is moved as a point instead.
Vec3 rotateTowards(const Vec3& current, const Vec3& target, float maxRadians, float maxLengthDelta);
Quat slerp(const Quat& a, const Quat& b, float t);  // clamped factor
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = 1e30f);

// Approximate equality: equal when the squared distance is below 1e-10.
inline bool approxEqual(const Vec3& a, const Vec3& b) {
    const Vec3 d = a - b;
    return glm::dot(d, d) < 1e-10f;
}
inline bool approxEqual(float a, float b, float eps = 1e-5f) { return std::abs(a - b) <= eps; }
inline float sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }  // 0 counts as positive, like the runtime

}  // namespace math
}  // namespace engine
