// The shipped rider on the shipped bike, his pose written every frame and left until read: a ride
// looked at now and then, and a crash whose ragdoll takes the pose, give the same bits both ways.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/anim/Animator.h"
#include "game/rider/BikerAnim.h"
#include "tests/game/bike/BikeRig.h"

namespace game::test {
namespace {

void append(std::vector<float>& out, const engine::Transform& t) {
    for (const Vec3& v : {t.localPosition(), t.position()}) out.insert(out.end(), {v.x, v.y, v.z});
    for (const engine::Quat& q : {t.localRotation(), t.rotation()}) out.insert(out.end(), {q.x, q.y, q.z, q.w});
    for (const engine::Transform* c : t.children()) append(out, *c);
}

struct Ride {
    std::vector<float> seen;  // the rider now and then, then the ragdoll's parts as they fall
    bool owedWhenUnread = false;
    int ragdollFrames = 0;  // frames the ragdoll copy was there
};

Ride ride(bool defer) {
    engine::Animator::deferPoses = defer;
    Ride out;
    BikeRig rig;
    EXPECT_TRUE(rig.spawnTemplate()) << rig.loadErrors;
    if (!rig.bike) return out;
    engine::SceneObject* rider = rig.bike->transform().find("Rider") ? &rig.bike->transform().find("Rider")->object() : nullptr;
    EXPECT_NE(rider, nullptr);
    if (!rider) return out;
    engine::Animator* animator = rider->getComponent<engine::Animator>();
    int frame = 0;
    rig.hub->Vertical = 1;
    rig.ride(3.0f, [&] {
        ++frame;
        rig.hub->Horizontal = std::sin(static_cast<float>(frame) * 0.05f);
        rig.hub->Vertical = frame % 90 < 70 ? 1.0f : -1.0f;
        if (frame == 40) out.owedWhenUnread = animator && animator->poseOwed();
        if (frame % 13 == 0) append(out.seen, rider->transform());
    });
    rig.bc->crashed = true;
    rig.ride(1.0f, [&] {
        if (engine::SceneObject* copy = rig.app.find(rider::kRagdollCopyName)) {
            append(out.seen, copy->transform());
            ++out.ragdollFrames;
        }
    });
    append(out.seen, rider->transform());
    return out;
}

TEST(RiderPoseDeferTest, ARideAndItsRagdollAreTheSameWithThePoseLeftUntilRead) {
    const Ride eager = ride(false);
    const Ride deferred = ride(true);
    ASSERT_GT(eager.seen.size(), 1000u);
    EXPECT_GT(eager.ragdollFrames, 40);  // the crash launched him, in the pose he held
    EXPECT_EQ(eager.ragdollFrames, deferred.ragdollFrames);
    ASSERT_EQ(eager.seen.size(), deferred.seen.size());
    size_t firstDiff = 0;
    while (firstDiff < eager.seen.size() &&
           std::memcmp(&eager.seen[firstDiff], &deferred.seen[firstDiff], sizeof(float)) == 0)
        ++firstDiff;
    EXPECT_EQ(firstDiff, eager.seen.size()) << "first different value at " << firstDiff;
    // Nothing in a headless ride reads the rider: his pose waits.
    EXPECT_FALSE(eager.owedWhenUnread);
    EXPECT_TRUE(deferred.owedWhenUnread);
}

}  // namespace
}  // namespace game::test
