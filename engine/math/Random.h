#pragma once
// The one seeded random source of the game. Seeded by --seed / the scenario options, so a run repeats.
#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    static void seed(uint64_t s);
    // a <= i < b (returns a when b <= a).
    static int range(int a, int b);
    // a <= f <= b.
    static float range(float a, float b);
    static float value();  // [0, 1]
    static std::mt19937_64& engine();
};

}  // namespace engine
