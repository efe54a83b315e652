// The lane helpers give GLM's own results to the bit: the transforms and the wheel solver run on
// them, and every recorded ride depends on those numbers staying as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "engine/math/Lanes.h"

namespace engine {
namespace {

bool sameBits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof(Vec3)) == 0; }
bool sameBits(const Quat& a, const Quat& b) { return std::memcmp(&a, &b, sizeof(Quat)) == 0; }

TEST(LanesTest, VectorAndQuaternionProductsMatchGlmBitForBit) {
    std::mt19937 rng(7);
    // Magnitudes from millimetres to kilometres, as bone offsets and world positions have.
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), scale(-3.0f, 3.0f);
    auto vec = [&] { return Vec3(unit(rng), unit(rng), unit(rng)) * std::pow(10.0f, scale(rng)); };
    for (int i = 0; i < 20000; ++i) {
        const Vec3 a = vec(), b = vec();
        const Quat q = glm::normalize(Quat(unit(rng), unit(rng), unit(rng), unit(rng)));
        ASSERT_TRUE(sameBits(lanes::vec3(lanes::cross(lanes::of(a), lanes::of(b))), glm::cross(a, b))) << i;
        ASSERT_EQ(lanes::dot(lanes::of(a), lanes::of(b)), a.x * b.x + a.y * b.y + a.z * b.z) << i;
        ASSERT_TRUE(sameBits(lanes::vec3(lanes::rotate(q, lanes::of(a))), q * a)) << i;
        const Quat p = Quat(unit(rng), unit(rng), unit(rng), unit(rng)) * std::pow(10.0f, scale(rng));
        ASSERT_TRUE(sameBits(lanes::multiply(p, q), p * q)) << i;
        ASSERT_TRUE(sameBits(lanes::normalize(p), glm::normalize(p))) << i;
        // The walk step a transform takes per parent.
        const Vec3 s = vec();
        ASSERT_TRUE(sameBits(lanes::vec3(lanes::of(b) + lanes::rotate(q, lanes::of(s) * lanes::of(a))), b + q * (s * a)))
            << i;
    }
    EXPECT_TRUE(sameBits(lanes::normalize(Quat(0, 0, 0, 0)), glm::normalize(Quat(0, 0, 0, 0))));
}

}  // namespace
}  // namespace engine
