#include "engine/math/Curve.h"

#include <algorithm>

namespace engine {

Curve::Curve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {
    std::sort(keys_.begin(), keys_.end(), [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

Curve Curve::linear(float t0, float v0, float t1, float v1) {
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return Curve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

void Curve::addKey(CurveKey k) {
    auto it =
        std::upper_bound(keys_.begin(), keys_.end(), k.time, [](float t, const CurveKey& key) { return t < key.time; });
    keys_.insert(it, k);
}

float Curve::evaluate(float t) const {
    if (keys_.empty()) return 0.0f;
    // Written so that NaN lands on the first key: no comparison holds for it, and the search
    // below would run off the end.
    if (!(t > keys_.front().time)) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    auto hi = std::upper_bound(keys_.begin(), keys_.end(), t, [](float x, const CurveKey& k) { return x < k.time; });
    // Keys read straight into a field are not sorted by the constructor; out of order, the search
    // can stop at either end.
    if (hi == keys_.begin() || hi == keys_.end()) return keys_.back().value;
    const CurveKey& b = *hi;
    const CurveKey& a = *(hi - 1);
    const float dt = b.time - a.time;
    if (dt <= 0.0f) return b.value;
    const float s = (t - a.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace engine
