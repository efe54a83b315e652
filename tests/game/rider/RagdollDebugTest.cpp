/*
 * Prints a trace of the rider's ragdoll after a crash at a standstill, for reading by eye; the one
 * thing it asserts is that the bike spawned. The bike settles, is stopped and crashed, and one
 * step later the copy's bodies and joints are collected. Six seconds of steps then report fast
 * bodies, new low points under the ground and how far the joints have drifted.
 */
#include <gtest/gtest.h>
#include "engine/physics/Joint.h"
#include "game/rider/BikerAnim.h"
#include "tests/game/bike/BikeRig.h"
namespace game::test {
TEST(RagdollDebug, Trace) {
    BikeRig rig;
    ASSERT_TRUE(rig.spawnTemplate());
    rig.ride(0.3f);
    rig.body->setVelocity(Vec3(0, 0, 0));
    rig.bc->crashed = true;
    rig.ride(0.02f);
    engine::SceneObject* copy = rig.app.find(rider::kRagdollCopyName);
    std::vector<engine::RigidBody*> bodies;
    copy->getComponentsInChildren<engine::RigidBody>(bodies);
    std::vector<engine::Joint*> joints;
    copy->getComponentsInChildren<engine::Joint>(joints);
    // Taken right after the launch, so later gaps measure drift since then.
    std::vector<Vec3> anchorOnParent;
    for (engine::Joint* j : joints)
        anchorOnParent.push_back(j->connectedBody->transform().inverseTransformPoint(j->transform().transformPoint(j->anchor)));
    // Starts above any height expected here, so the first sample replaces it.
    std::vector<float> low(bodies.size(), 9);
    for (int k = 0; k < 300; ++k) {
        rig.ride(0.02f);
        for (size_t i = 0; i < bodies.size(); ++i) if (glm::length(bodies[i]->velocity()) > 4) printf("fast %s %.2f at %d\n", bodies[i]->object().name.c_str(), glm::length(bodies[i]->velocity()), k);
        for (size_t i = 0; i < bodies.size(); ++i) if (bodies[i]->transform().position().y < low[i]) { low[i] = bodies[i]->transform().position().y; if (low[i] < 0) printf("low %s %.3f at %d v %.2f\n", bodies[i]->object().name.c_str(), low[i], k, glm::length(bodies[i]->velocity())); }
        // Ten lines, for k = 0 to 54, one every 0.12 s.
        if (k % 6 == 0 && k < 60) {
            Vec3 bp = rig.bike->transform().position();
            printf("t %d bike %.2f %.2f %.2f |", k, bp.x, bp.y, bp.z);
            for (size_t i = 0; i < joints.size(); ++i) {
                const Vec3 here = joints[i]->transform().transformPoint(joints[i]->anchor);
                const Vec3 there = joints[i]->connectedBody->transform().transformPoint(anchorOnParent[i]);
                printf(" %s %.3f", joints[i]->object().name.c_str(), glm::length(here - there));
            }
            printf("\n");
        }
    }
}
}
