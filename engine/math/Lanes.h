#pragma once
// Four floats in one register, for the few inner loops the headless game spends its time in (a
// transform's walk up its parents, the wheel solver). Each lane does the very operation, in the
// very order, that GLM (and Bullet) do on that component: a cross product's two products and
// their difference, a dot product summed x, y, then z, a quaternion's turn of a vector as
// glm::operator* writes it. IEEE arithmetic is the same in a lane as in a scalar, so the results
// are the libraries' own to the bit, in a fraction of the instructions; the recorded rides depend
// on that. The fourth lane of a vector is kept 0.
//
// Pitfall: a formula rewritten here must keep the library's order of operations term for term;
// (a * b) * c is not a * (b * c) in floating point.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/math/Math.h"

namespace engine::lanes {

using F4 = float __attribute__((vector_size(16)));

inline F4 of(const Vec3& v) { return F4{v.x, v.y, v.z, 0.0f}; }
inline Vec3 vec3(F4 v) { return Vec3(v[0], v[1], v[2]); }

inline F4 cross(F4 a, F4 b) {
    const F4 ayzx = __builtin_shufflevector(a, a, 1, 2, 0, 3), azxy = __builtin_shufflevector(a, a, 2, 0, 1, 3);
    const F4 byzx = __builtin_shufflevector(b, b, 1, 2, 0, 3), bzxy = __builtin_shufflevector(b, b, 2, 0, 1, 3);
    return ayzx * bzxy - azxy * byzx;
}

inline float dot(F4 a, F4 b) {
    const F4 m = a * b;
    return m[0] + m[1] + m[2];
}

// q * v as GLM turns a vector by a unit quaternion: v + ((uv * w) + uuv) * 2, u the vector part.
inline F4 rotate(const Quat& q, F4 v) {
    const F4 u{q.x, q.y, q.z, 0.0f};
    const F4 uv = cross(u, v);
    const F4 uuv = cross(u, uv);
    return v + ((uv * q.w) + uuv) * 2.0f;
}

// Stored values that load in one instruction: a Vec3 with a zero after it, and a quaternion in
// GLM's memory order (x, y, z, w).
struct alignas(16) Vec3Slot {
    Vec3 v{0.0f};
    float zero = 0.0f;
};
static_assert(sizeof(Vec3Slot) == sizeof(F4));
static_assert(sizeof(Quat) == sizeof(F4) && offsetof(Quat, x) == 0 && offsetof(Quat, w) == 3 * sizeof(float));
inline F4 load(const Vec3Slot& s) {
    F4 r;
    std::memcpy(&r, &s, sizeof r);
    return r;
}
inline F4 load(const Quat& q) {
    F4 r;
    std::memcpy(&r, &q, sizeof r);
    return r;
}
// rotate() for a quaternion loaded as lanes.
inline F4 rotate(F4 q, F4 v) {
    const F4 u = __builtin_shufflevector(q, F4{}, 0, 1, 2, 4);
    const F4 uv = cross(u, v);
    const F4 uuv = cross(u, uv);
    return v + ((uv * q[3]) + uuv) * 2.0f;
}

// A quaternion as x, y, z, w (GLM's own memory order).
inline F4 of(const Quat& q) { return F4{q.x, q.y, q.z, q.w}; }
inline Quat quat(F4 v) { return Quat(v[3], v[0], v[1], v[2]); }

// p * q as glm::qua::operator*= writes it, each component's four products summed left to right:
// w = pw qw - px qx - py qy - pz qz, x = pw qx + px qw + py qz - pz qy, and so on.
inline Quat multiply(const Quat& p, const Quat& q) {
    const F4 pv = of(p), qv = of(q);
    const F4 a = pv[3] * qv;
    const F4 b = __builtin_shufflevector(pv, pv, 0, 1, 2, 0) * __builtin_shufflevector(qv, qv, 3, 3, 3, 0);
    const F4 c = __builtin_shufflevector(pv, pv, 1, 2, 0, 1) * __builtin_shufflevector(qv, qv, 2, 0, 1, 1);
    const F4 d = __builtin_shufflevector(pv, pv, 2, 0, 1, 2) * __builtin_shufflevector(qv, qv, 1, 2, 0, 2);
    const F4 sign{1.0f, 1.0f, 1.0f, -1.0f};
    return quat(((a + b * sign) + c * sign) - d);
}

// glm::normalize of a quaternion: its dot product pairs (w w + x x) + (y y + z z).
inline Quat normalize(const Quat& q) {
    const F4 v = of(q), m = v * v;
    const float len = std::sqrt((m[3] + m[0]) + (m[1] + m[2]));
    if (len <= 0.0f) return Quat(1, 0, 0, 0);
    return quat(v * (1.0f / len));
}

}  // namespace engine::lanes
