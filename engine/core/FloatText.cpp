/*
 * Converts between floats and decimal text with the locale-independent to_chars and from_chars.
 */
#include "engine/core/FloatText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace engine {

std::string floatToText(float value) {
    if (!std::isfinite(value)) return "0";
    // The fraction keeps the sign with readers that take -0 as an integer.
    if (value == 0.0f) return std::signbit(value) ? "-0.0" : "0";
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

float floatFromJsonDouble(double value) {
    if (!std::isfinite(value)) return 0.0f;
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    float out = 0.0f;
    auto parsed = std::from_chars(buf, res.ptr, out);
    // Reported for both extremes: 1e-60 becomes a signed zero, 1e60 the largest float.
    if (parsed.ec == std::errc::result_out_of_range) {
        if (std::fabs(value) < 1.0) return std::copysign(0.0f, static_cast<float>(value));
        return value > 0 ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
    }
    return out;
}

}  // namespace engine
