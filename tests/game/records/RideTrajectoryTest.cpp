// The ride path's blob: what goes in comes out on its grid, a long ride stays small, and every
// kind of broken or hostile blob is refused with its reason instead of reaching the scene.
#include "game/records/RideTrajectory.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>

namespace game {
namespace {

using engine::Quat;
using engine::Vec3;

// A rider's 3 minutes at 50 steps a second: along a winding road, bouncing, wheels spinning.
RideTrajectory threeMinuteRide() {
    // Six parts are recorded beside the bike's own pose, so every step stores seven poses; the
    // size limit below is measured against that load.
    RideTrajectory t(6, 0.02f);
    PartPose parts[6];
    for (int i = 0; i < 9000; ++i) {
        const float s = i * 0.02f;
        const Vec3 at(30 * std::sin(s * 0.05f), 0.4f + 0.05f * std::sin(s * 7), s * 18.0f);
        const Quat heading = engine::math::angleAxis(20 * std::sin(s * 0.05f), Vec3(0, 1, 0)) *
                             engine::math::angleAxis(8 * std::sin(s * 0.9f), Vec3(0, 0, 1));
        for (int p = 0; p < 6; ++p) {
            // Parts 0 and 1 are the wheels, 0.7 m ahead and 0.7 m behind. The others sit at 0.1 *
            // p, and adding p inside the sine keeps the parts from bouncing in step.
            parts[p].position = Vec3(0, 0.3f + 0.02f * std::sin(s * 11 + p), p < 2 ? (p ? -0.7f : 0.7f) : 0.1f * p);
            // The wheels turn 72 degrees per step, and fmod keeps the angle below a full turn: at
            // 0.1 s the 360 degrees become 0.
            parts[p].rotation = p < 2 ? engine::math::angleAxis(std::fmod(s * 3600.0f, 360.0f), Vec3(1, 0, 0))
                                      : engine::math::angleAxis(10 * std::sin(s), Vec3(0, 1, 0));
        }
        t.record({at, heading}, parts);
    }
    return t;
}

TEST(RideTrajectoryTest, ARideComesBackOnItsGridAndAThreeMinuteRideIsSmall) {
    const RideTrajectory ride = threeMinuteRide();
    const std::vector<uint8_t> blob = ride.encode();
    EXPECT_LE(blob.size(), 200u * 1024u) << "a 3-minute run must stay within 200 KB";
    std::string why;
    const auto back = RideTrajectory::decode(blob, why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->steps(), 9000u);
    EXPECT_EQ(back->parts(), 6);
    // 9000 steps have 8999 gaps between them, and 8999 * 0.02 = 179.98 s.
    EXPECT_NEAR(back->duration(), 179.98, 1e-3);
    std::vector<PartPose> a, b;
    // The times cover both ends, a recorded step (12.34 s is step 617) and a point halfway between
    // two steps (100.01 s).
    for (double s : {0.0, 12.34, 100.01, 179.98}) {
        ASSERT_TRUE(ride.sample(s, a));
        ASSERT_TRUE(back->sample(s, b));
        for (size_t k = 0; k < a.size(); ++k) {
            // Near 100 s the bike is about 1800 m out, where neighbouring floats lie some 0.0001
            // apart, so this limit in effect asks for equal positions.
            EXPECT_LT(glm::length(a[k].position - b[k].position), 1e-6f);
            // A quaternion and its negative are the same rotation, so the sign of the dot product
            // is dropped.
            EXPECT_GT(std::abs(glm::dot(a[k].rotation, b[k].rotation)), 0.99999f);
        }
    }
}

TEST(RideTrajectoryTest, SamplesBetweenStepsAndHoldsAtTheEnds) {
    RideTrajectory t(0, 0.02f);
    t.record({Vec3(0, 0, 0), Quat(1, 0, 0, 0)}, nullptr);
    t.record({Vec3(0, 0, 1), engine::math::angleAxis(90, Vec3(0, 1, 0))}, nullptr);
    std::vector<PartPose> p;
    // 0.01 s is halfway through the single step, so the position must be 0.5 of 1 m and the turn
    // 45 of 90 degrees.
    ASSERT_TRUE(t.sample(0.01, p));
    EXPECT_NEAR(p[0].position.z, 0.5f, 1e-4f);
    EXPECT_NEAR(engine::math::toEuler(p[0].rotation).y, 45.0f, 0.05f);
    // Times outside the ride still succeed and give the first or last pose; only a trajectory
    // without steps, as at the end of this test, returns false.
    ASSERT_TRUE(t.sample(-3, p));
    EXPECT_EQ(p[0].position.z, 0.0f);
    ASSERT_TRUE(t.sample(99, p));
    EXPECT_EQ(p[0].position.z, 1.0f);
    EXPECT_FALSE(RideTrajectory(0, 0.02f).sample(0, p));
}

TEST(RideTrajectoryTest, RefusesBlobsItCannotTrust) {
    RideTrajectory t(1, 0.02f);
    PartPose part;
    for (int i = 0; i < 50; ++i) t.record({Vec3(0, 0, float(i)), Quat(1, 0, 0, 0)}, &part);
    const std::vector<uint8_t> good = t.encode();
    // Works on a copy, so each case damages an otherwise valid blob and the good one stays intact
    // for the next.
    auto with = [&](auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> blob;
        const char* why;
    };
    const Case cases[] = {
        {"empty", {}, "not a ride trajectory"},
        {"foreign",
         {'{', '"', 'a', '"', ':', '1', '}', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "not a ride trajectory"},
        {"newer version", with([](auto& b) { b[4] = 9; }), "trajectory version 9 (this build reads 1)"},
        {"too many parts", with([](auto& b) { b[6] = 200; }), "trajectory header out of range"},
        {"absurd step", with([](auto& b) { b[8] = b[9] = b[10] = b[11] = 0xff; }), "trajectory header out of range"},
        {"more steps than data", with([](auto& b) {
             // The step count starts at byte 12, lowest byte first: 0x1f40 is 8000 steps, while
             // the data holds 50.
             b[12] = 0x40;
             b[13] = 0x1f;
         }),
         "trajectory sizes do not agree"},
        {"truncated", with([](auto& b) { b.resize(b.size() - 5); }), "trajectory data is damaged"},
        {"bit flip in the data", with([](auto& b) { b[b.size() - 3] ^= 0x5a; }), "trajectory data is damaged"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(RideTrajectory::decode(c.blob, why)) << c.name;
        // The whole reason must match here, not just its start.
        EXPECT_EQ(why, c.why) << c.name;
    }
    // Well formed, but what it holds is no rotation (all zero) or flies off past 100 km.
    auto crafted = [](std::vector<int64_t> values) {
        std::vector<uint8_t> raw;
        for (int64_t v : values) {
            // Zigzag coding folds the sign into the lowest bit so that small negative numbers stay
            // short: 0, -1, 1 become 0, 1, 2, and 32767 becomes 65534.
            uint64_t z = (uint64_t(v) << 1) ^ uint64_t(v >> 63);
            // Seven bits go out at a time, lowest first, with the top bit set while more follow:
            // 65534 becomes fe ff 03. Testing at the end of the loop makes zero still write one
            // byte.
            do {
                raw.push_back(uint8_t((z & 0x7f) | (z >= 0x80 ? 0x80 : 0)));
                z >>= 7;
            } while (z);
        }
        // A valid header for one step without parts. The raw size follows in four bytes, lowest
        // first, and the compressed data begins at byte 20.
        std::vector<uint8_t> b{'M', 'S', 'R', 'T', 1, 0, 0, 0, 0x20, 0x4e, 0, 0, 1, 0, 0, 0};
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(raw.size() >> (8 * i)));
        uLongf n = compressBound(uLong(raw.size()));
        // compressBound gives the largest size the data could need. compress then stores the real
        // length in n, and the second resize cuts off the unused tail.
        b.resize(20 + n);
        compress(b.data() + 20, &n, raw.data(), uLong(raw.size()));
        b.resize(20 + n);
        return b;
    };
    std::string why;
    // The seven values are a position and a rotation, here one with a full first component. It
    // must decode, or the refusals below might only show that the hand-made blob is malformed.
    ASSERT_TRUE(RideTrajectory::decode(crafted({0, 0, 0, 32767, 0, 0, 0}), why)) << why;
    EXPECT_FALSE(RideTrajectory::decode(crafted({0, 0, 0, 0, 0, 0, 0}), why));
    EXPECT_EQ(why, "trajectory holds an impossible pose");
    // The rotation is the accepted one again, so the huge first position value is all that can be
    // refused.
    EXPECT_FALSE(RideTrajectory::decode(crafted({int64_t(1) << 40, 0, 0, 32767, 0, 0, 0}), why));
    EXPECT_EQ(why, "trajectory holds an impossible pose");
}

}  // namespace
}  // namespace game
