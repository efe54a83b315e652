/*
 * Checks two text helpers: a SHA-256 digest as lower-case hex, and the shortest decimal text that
 * still reads back as the same float. The float tests run each value through floatToText,
 * std::stod and floatFromJsonDouble, then compare bit patterns.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/core/FloatText.h"

#include "engine/core/Sha256.h"

using namespace engine;

namespace {

TEST(Sha256Test, KnownDigests) {
    struct Case {
        std::string in, hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) EXPECT_EQ(sha256Hex(c.in), c.hex);
}

TEST(FloatTextTest, ShortestTextThatReadsBackAsTheSameFloat) {
    struct Case {
        float f;
        const char* text;
    } cases[] = {{0.4f, "0.4"},    {1.0f, "1"},
                 {0.0f, "0"},      {-0.0f, "-0.0"},
                 {0.1f, "0.1"},    {123456.79f, "123456.79"},
                 {1e-7f, "1e-07"}, {3.4028235e38f, "3.4028235e+38"}};
    for (const Case& c : cases) {
        EXPECT_EQ(floatToText(c.f), c.text);
        float back = floatFromJsonDouble(std::stod(c.text));
        // Bits are compared because == would accept 0.0 for -0.0.
        EXPECT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(c.f)) << c.text;
    }
}

TEST(FloatTextTest, RoundTripsThroughADoubleForManyBitPatterns) {
    // Every 4099th bit pattern covers all exponents, subnormals included.
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 4099) {
        // The counter is 64 bits wide so that it can step past 0xFFFFFFFF and end the loop; a
        // 32-bit one would wrap round for ever.
        float f = std::bit_cast<float>(static_cast<uint32_t>(bits));
        if (!std::isfinite(f)) continue;
        float back = floatFromJsonDouble(std::stod(floatToText(f)));
        // ASSERT stops at the first mismatch, as the loop visits about a million patterns.
        ASSERT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(f)) << floatToText(f);
    }
}

TEST(FloatTextTest, NotFiniteHasNoJsonFormAndIsWrittenAsZero) {
    EXPECT_EQ(floatToText(std::numeric_limits<float>::infinity()), "0");
    EXPECT_EQ(floatToText(std::numeric_limits<float>::quiet_NaN()), "0");
}

}  // namespace
