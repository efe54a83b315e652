/*
 * Turns angles, directions and rotations into one another and steps values towards a target.
 * Degrees become radians only where GLM or the standard library is called. The wrapping in
 * repeatAngle carries deltaAngle, and through it the angle versions of lerp and moveTowards;
 * angleBetween likewise carries signedAngle and the quaternion rotateTowards. No function keeps
 * state between calls: smoothDamp's velocity lives with the caller.
 */
#include "engine/math/Math.h"

#include <cfenv>
#include <cmath>

namespace engine::math {

Quat angleAxis(float degrees, const Vec3& axis) { return glm::angleAxis(degrees * kDeg2Rad, glm::normalize(axis)); }

Quat fromEuler(const Vec3& d) {
    // q = yaw * pitch * roll: roll about z is applied first, yaw about y last.
    const Quat yaw = glm::angleAxis(d.y * kDeg2Rad, Vec3(0, 1, 0));
    const Quat pitch = glm::angleAxis(d.x * kDeg2Rad, Vec3(1, 0, 0));
    const Quat roll = glm::angleAxis(d.z * kDeg2Rad, Vec3(0, 0, 1));
    return glm::normalize(yaw * pitch * roll);
}

Vec3 toEuler(const Quat& q) {
    // M = Ry * Rx * Rz, so m(1,2) = -sin(pitch); glm matrices index [column][row].
    const Mat3 m = glm::mat3_cast(glm::normalize(q));
    const float m12 = m[2][1];
    float pitch, yaw, roll;
    // The limit is reached about 0.06 degrees from vertical, where both arguments of the yaw and
    // roll atan2 calls shrink towards 0.
    if (std::abs(m12) < 0.9999995f) {
        pitch = std::asin(clamp(-m12, -1.0f, 1.0f));
        yaw = std::atan2(m[2][0], m[2][2]);
        roll = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: roll and yaw share an axis; put it all in yaw.
        pitch = m12 < 0 ? kPi / 2 : -kPi / 2;
        // With roll taken as 0 the first column is (cos yaw, 0, -sin yaw), which is enough to
        // recover yaw.
        yaw = std::atan2(-m[0][2], m[0][0]);
        roll = 0;
    }
    return {repeatAngle(pitch * kRad2Deg), repeatAngle(yaw * kRad2Deg), repeatAngle(roll * kRad2Deg)};
}

Quat lookRotation(const Vec3& forward, const Vec3& up) {
    const float len = glm::length(forward);
    if (len < 1e-6f) return Quat(1, 0, 0, 0);
    const Vec3 z = forward / len;
    Vec3 x = glm::cross(up, z);
    if (glm::dot(x, x) < 1e-12f) {
        // forward is parallel to up: any perpendicular right axis will do.
        x = glm::cross(std::abs(z.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0), z);
    }
    x = glm::normalize(x);
    // The order matters: z cross x keeps the axes right-handed. Swapped, the matrix would be a
    // reflection, which no quaternion can represent.
    const Vec3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(Mat3(x, y, z)));
}

float angleBetween(const Quat& a, const Quat& b) {
    // atan2 of the relative rotation keeps precision for tiny angles, where acos of a dot product has none.
    const Quat r = glm::inverse(glm::normalize(a)) * glm::normalize(b);
    const float v = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    // q and -q are the same rotation, so the sign of w is dropped. A relative turn of 270 degrees
    // has w = -0.71 and v = 0.71, and comes out as 90.
    return 2.0f * std::atan2(v, std::abs(r.w)) * kRad2Deg;
}

float angleBetween(const Vec3& a, const Vec3& b) {
    const float den = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (den < 1e-15f) return 0.0f;
    return std::acos(clamp(glm::dot(a, b) / den, -1.0f, 1.0f)) * kRad2Deg;
}

float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    const float a = angleBetween(from, to);
    // Positive is a right-handed turn about axis: from forward (z) to right (x) about up (y) gives
    // +90.
    return glm::dot(axis, glm::cross(from, to)) < 0.0f ? -a : a;
}

Quat fromToRotation(const Vec3& from, const Vec3& to) {
    const Vec3 f = glm::normalize(from), t = glm::normalize(to);
    return glm::rotation(f, t);
}

int roundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }  // FE_TONEAREST: halves to even
float round(float v) { return std::nearbyint(v); }

// Also works for a falling range: a = 10, b = 0, v = 2.5 gives 0.75.
float inverseLerp(float a, float b, float v) { return a != b ? clamp01((v - a) / (b - a)) : 0.0f; }

float repeatAngle(float d) {
    // fmod keeps the sign of d, so -30 stays -30 and becomes 330 below. A tiny negative plus 360
    // can round to exactly 360, which the last test turns into 0.
    float r = std::fmod(d, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

float deltaAngle(float a, float b) {
    float d = repeatAngle(b - a);
    // From 10 to 350 the wrapped difference is 340, so the short way is -20. Exactly 180 stays
    // positive.
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

float moveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + sign(target - current) * maxDelta;
}

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    const Vec3 d = target - current;
    const float dist = glm::length(d);
    if (dist <= maxDelta || dist == 0.0f) return target;
    return current + d / dist * maxDelta;
}

float moveTowardsAngle(float current, float target, float maxDelta) {
    const float d = deltaAngle(current, target);
    if (-maxDelta < d && d < maxDelta) return target;
    // Steps along the unwrapped angle, so the result can leave [0, 360): 350 towards 10 by 15
    // gives 365.
    return moveTowards(current, current + d, maxDelta);
}

Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    const float angle = angleBetween(from, to);
    if (angle == 0.0f) return to;
    // The step is a share of the whole arc: 30 degrees out of 90 is a factor of 1/3. The zero test
    // above keeps this division defined.
    return glm::slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Vec3 rotateTowards(const Vec3& current, const Vec3& target, float maxRadians, float maxLengthDelta) {
    const float fromLength = glm::length(current), toLength = glm::length(target);
    if (fromLength == 0.0f || toLength == 0.0f) return moveTowards(current, target, maxLengthDelta);
    const Vec3 from = current / fromLength, to = target / toLength;
    const float angle = std::acos(clamp(glm::dot(from, to), -1.0f, 1.0f));
    const float length = moveTowards(fromLength, toLength, maxLengthDelta);
    if (angle <= maxRadians) return to * length;
    Vec3 axis = glm::cross(from, to);
    if (glm::dot(axis, axis) < 1e-12f) {
        // Opposite directions: any axis at right angles turns one into the other.
        axis = glm::cross(from, std::abs(from.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 1, 0));
    }
    return glm::angleAxis(maxRadians, glm::normalize(axis)) * from * length;
}

Quat slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, clamp01(t)); }

float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime, float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Approximates e^-x. From 0 towards 10 at rest, with smoothTime 1 and deltaTime 0.5, x is 1,
    // exp about 0.368, and the output about 2.63.
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    const float originalTo = target;
    const float maxChange = maxSpeed * smoothTime;
    change = clamp(change, -maxChange, maxChange);
    // Rebases the target on the limited change, so a far target pulls no harder than one maxChange
    // away.
    target = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // True once the output has reached or passed the real target; it then stops there with
    // velocity 0.
    if ((originalTo - current > 0.0f) == (output > originalTo)) {
        output = originalTo;
        velocity = (output - originalTo) / std::max(deltaTime, 1e-6f);
    }
    return output;
}

}  // namespace engine::math
