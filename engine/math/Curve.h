#pragma once
// Keyed float curves evaluated with cubic Hermite segments, clamped outside the keys.
#include <vector>

namespace engine {

struct CurveKey {
    float time = 0;
    float value = 0;
    float inTangent = 0;   // slope arriving at the key
    float outTangent = 0;  // slope leaving the key
    template <class V> void reflect(V& v) {
        v.field("time", time);
        v.field("value", value);
        v.field("inTangent", inTangent);
        v.field("outTangent", outTangent);
    }
};

class Curve {
public:
    Curve() = default;
    explicit Curve(std::vector<CurveKey> keys);
    // A straight line through (t0, v0) and (t1, v1), clamped outside.
    static Curve linear(float t0, float v0, float t1, float v1);

    float evaluate(float t) const;
    const std::vector<CurveKey>& keys() const { return keys_; }
    std::vector<CurveKey>& keys() { return keys_; }  // keep sorted by time when editing
    void addKey(CurveKey k);

    template <class V> void reflect(V& v) { v.field("keys", keys_); }

private:
    std::vector<CurveKey> keys_;
};

}  // namespace engine
