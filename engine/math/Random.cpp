#include "engine/math/Random.h"

namespace engine {

std::mt19937_64& Random::engine() {
    static std::mt19937_64 rng(1);
    return rng;
}

void Random::seed(uint64_t s) { engine().seed(s); }

int Random::range(int a, int b) {
    if (b <= a) return a;
    std::uniform_int_distribution<int> d(a, b - 1);
    return d(engine());
}

float Random::range(float a, float b) {
    if (b < a) std::swap(a, b);
    // Inclusive of both ends: draw a 24-bit integer and scale by its maximum.
    const uint64_t r = engine()() >> 40;
    return a + (b - a) * (static_cast<float>(r) / static_cast<float>((1u << 24) - 1));
}

float Random::value() { return range(0.0f, 1.0f); }

}  // namespace engine
