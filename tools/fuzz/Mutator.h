#pragma once
// Seeded mutations of JSON text: the same (seed, iteration) always gives the same mutant, so a
// crash is reproduced from two numbers and the harness never has to save an input before it runs.
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

// A small, fast, seedable generator (splitmix64).
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next();
    // 0 <= r < n (n > 0).
    uint64_t below(uint64_t n) { return next() % n; }
    bool chance(int percent) { return below(100) < static_cast<uint64_t>(percent); }

private:
    uint64_t state_;
};

uint64_t mix(uint64_t a, uint64_t b);

// Applies one to four mutations to `seed`: bit flips, random bytes, truncation, deleted or
// repeated ranges, tokens deleted or swapped for another type, numbers made huge, negative or
// overflowing, invalid UTF-8, deep nesting, and splices of `other` (another seed file).
std::string mutate(std::string_view seed, std::string_view other, Rng& rng);

}  // namespace fuzz
