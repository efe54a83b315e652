// The shipped bike's rider falling off as a ragdoll at speed, on flat ground and onto a block's
// edge: he never falls through, never flies apart, keeps his joints together and comes to rest.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/Joint.h"
#include "game/rider/BikerAnim.h"
#include "tests/game/bike/BikeRig.h"

namespace game::test {
namespace {

using engine::Vec3;

struct Drop {
    float kmh;
    bool blockAhead;  // a 0.8 m block 2.5 m ahead of the bike, its edge in the rider's path
};

struct DropResult {
    int bodies = 0;
    float lowest = 1e9f;       // (m) lowest body origin over the run
    float fastest = 0;         // (m/s) fastest body after the launch
    float worstGap = 0;        // (m) largest drift of a joint's anchor from its connected body's
    float finalGap = 0;        // (m) the same at the end
    float finalLowest = 1e9f;  // (m) lowest body origin at the end
    float finalSpeed = 0;      // (m/s) fastest body at the end
    bool finite = true;
    bool insideBlock = false;  // some body origin ended inside the block
};

DropResult drop(const Drop& d) {
    BikeRig rig;
    EXPECT_TRUE(rig.spawnTemplate()) << rig.loadErrors;
    DropResult out;
    if (!rig.bike) return out;
    const Vec3 blockCentre(0, 0.4f, 2.5f + 1.0f);
    if (d.blockAhead) rig.box("Block", blockCentre, Vec3(3, 0.8f, 2));
    rig.ride(0.3f);
    rig.body->setVelocity(Vec3(0, 0, d.kmh / 3.6f));
    rig.bc->crashed = true;
    rig.ride(0.02f);
    engine::SceneObject* copy = rig.app.find(rider::kRagdollCopyName);
    EXPECT_NE(copy, nullptr);
    if (!copy) return out;
    std::vector<engine::RigidBody*> bodies;
    copy->getComponentsInChildren<engine::RigidBody>(bodies);
    std::vector<engine::Joint*> joints;
    copy->getComponentsInChildren<engine::Joint>(joints);
    out.bodies = static_cast<int>(bodies.size());
    // Each joint's anchor in its connected body's space, as the launch left it.
    std::vector<Vec3> anchorOnParent;
    for (engine::Joint* j : joints)
        anchorOnParent.push_back(
            j->connectedBody->transform().inverseTransformPoint(j->transform().transformPoint(j->anchor)));
    const float launch = d.kmh / 3.6f;
    rig.ride(6.0f, [&] {
        for (engine::RigidBody* b : bodies) {
            const Vec3 p = b->transform().position();
            const Vec3 v = b->velocity();
            out.finite = out.finite && std::isfinite(p.x + p.y + p.z + v.x + v.y + v.z);
            out.lowest = std::min(out.lowest, p.y);
            out.fastest = std::max(out.fastest, glm::length(v) - launch);
        }
        for (size_t i = 0; i < joints.size(); ++i) {
            const Vec3 here = joints[i]->transform().transformPoint(joints[i]->anchor);
            const Vec3 there = joints[i]->connectedBody->transform().transformPoint(anchorOnParent[i]);
            out.worstGap = std::max(out.worstGap, glm::length(here - there));
        }
    });
    for (size_t i = 0; i < joints.size(); ++i) {
        const Vec3 here = joints[i]->transform().transformPoint(joints[i]->anchor);
        out.finalGap = std::max(
            out.finalGap, glm::length(here - joints[i]->connectedBody->transform().transformPoint(anchorOnParent[i])));
    }
    for (engine::RigidBody* b : bodies) {
        out.finalSpeed = std::max(out.finalSpeed, glm::length(b->velocity()));
        out.finalLowest = std::min(out.finalLowest, b->transform().position().y);
        const Vec3 p = b->transform().position() - blockCentre;
        if (d.blockAhead && std::fabs(p.x) < 1.5f && std::fabs(p.y) < 0.35f && std::fabs(p.z) < 0.95f)
            out.insideBlock = true;
    }
    return out;
}

TEST(RagdollTest, FallsOffAtSpeedWithoutSinkingFlyingApartOrTunnelling) {
    const Drop drops[] = {{0, false}, {30, false}, {90, false}, {30, true}, {90, true}};
    for (const Drop& d : drops) {
        SCOPED_TRACE(::testing::Message() << d.kmh << " km/h" << (d.blockAhead ? " into a block" : ""));
        const DropResult r = drop(d);
        EXPECT_EQ(r.bodies, 11);
        EXPECT_TRUE(r.finite);
        // Body origins are joints inside the limbs: a hard landing may press one in by less than a
        // limb's thickness for a step, and nothing stays in the ground.
        EXPECT_GT(r.lowest, -0.06f);
        EXPECT_GT(r.finalLowest, 0.0f);
        EXPECT_LT(r.fastest, 8.0f);     // a fall from the seat adds a few m/s, an explosion far more
        EXPECT_LT(r.finalSpeed, 0.5f);  // lying still after six seconds
        EXPECT_FALSE(r.insideBlock);
        // The joints hold the limbs together; only a block's edge at speed stretches them for a moment.
        if (!d.blockAhead) {
            EXPECT_LT(r.worstGap, 0.08f);
        }
        EXPECT_LT(r.finalGap, 0.02f);
    }
}

TEST(RagdollTest, TheRagdollLeavesAtTheBikesSpeedAndIgnoresTheBike) {
    BikeRig rig;
    ASSERT_TRUE(rig.spawnTemplate()) << rig.loadErrors;
    rig.ride(0.3f);
    rig.body->setVelocity(Vec3(0, 0, 10));
    rig.bc->crashed = true;
    rig.ride(0.02f);
    engine::SceneObject* copy = rig.app.find(rider::kRagdollCopyName);
    ASSERT_NE(copy, nullptr);
    auto* hips = copy->transform().find(rider::kHips)->object().getComponent<engine::RigidBody>();
    ASSERT_NE(hips, nullptr);
    EXPECT_NEAR(hips->velocity().z, 10, 1.0f);
    EXPECT_TRUE(hips->ignoresCollisionWith(*rig.body));
    EXPECT_EQ(rig.body->ignoredBodyCount(), 11);

    // Crash after crash, the bike's list holds only the ragdoll lying there now.
    for (int i = 0; i < 3; ++i) {
        rig.hub->restartBike = true;
        rig.ride(0.04f);
        rig.hub->restartBike = false;
        rig.bc->crashed = true;
        rig.ride(0.1f);
    }
    EXPECT_EQ(rig.body->ignoredBodyCount(), 11);
}

}  // namespace
}  // namespace game::test
