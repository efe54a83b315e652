// Character and hinge joints on bodies built in code: limits hold under gravity, the anchor stays
// together, joined bodies do not push each other apart, and a rebuilt body gets its joint back.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/physics/Joint.h"
#include "tests/engine/physics/PhysicsTestContext.h"

namespace engine {
namespace {

using test::PhysicsTestContext;

// A 1 kg bar 0.6 m long lying along +x from `anchor`, held there by `J` to the world.
template <class J> struct Bar {
    SceneObject* obj = nullptr;
    RigidBody* body = nullptr;
    J* joint = nullptr;
    // The box's centre is half its length from the anchor, so the local point (-0.3, 0, 0) falls
    // on the anchor. Callers still have to set axis and limits and call captureRestPose before
    // simulating.
    Bar(PhysicsTestContext& ctx, const Vec3& anchor) {
        obj = &ctx.createBox(anchor + Vec3(0.3f, 0, 0), Vec3(0.6f, 0.08f, 0.08f), Quat(1, 0, 0, 0), 1.0f, "Bar");
        body = obj->getComponent<RigidBody>();
        // Drag damps the swing so that the bar comes to rest against its limit.
        body->setAngularDrag(0.5f);
        joint = &obj->addComponent<J>();
        joint->anchor = Vec3(-0.3f, 0, 0);
    }
    // Computed from the bar's current pose, so its distance from the original anchor is how far
    // the joint has slipped.
    Vec3 anchorWorld() const { return obj->transform().transformPoint(Vec3(-0.3f, 0, 0)); }
    // (degrees) how far the bar's own x axis has dropped below the horizontal.
    float droop() const { return math::angleBetween(obj->transform().right(), Vec3(1, 0, 0)); }
};

TEST(JointTest, LimitsHoldABarAgainstGravityAndTheAnchorStaysPut) {
    struct Row {
        const char* kind;
        float limit;
    } rows[] = {{"hinge", 30}, {"hinge", 70}, {"character", 30}, {"character", 60}};
    for (const Row& r : rows) {
        PhysicsTestContext ctx;
        const Vec3 anchor(0, 2, 0);
        // The worst values seen during the run are kept, so a brief overshoot counts even if the
        // bar settles properly afterwards.
        float maxDroop = 0, maxSlip = 0;
        // A generic lambda, because the hinge bar and the character bar are different types.
        auto run = [&](auto& bar) {
            ctx.simulate(3.0f, [&] {
                maxDroop = std::max(maxDroop, bar.droop());
                maxSlip = std::max(maxSlip, glm::length(bar.anchorWorld() - anchor));
            });
        };
        if (std::string(r.kind) == "hinge") {
            Bar<HingeJoint> bar(ctx, anchor);
            bar.joint->axis = Vec3(0, 0, 1);  // gravity turns the bar about z, negatively
            bar.joint->minLimit = -r.limit;
            bar.joint->maxLimit = r.limit;
            // Taken while the bar is still level, so joint angles are measured from the
            // horizontal.
            bar.joint->captureRestPose();
            run(bar);
            // Gravity turns the bar negatively about z, so it comes to rest on the lower limit.
            EXPECT_NEAR(bar.joint->angle(), -r.limit, 3.0f) << r.limit;
        } else {
            Bar<CharacterJoint> bar(ctx, anchor);
            // Both swing limits are equal, so the allowed droop does not depend on which swing
            // axis gravity works against.
            bar.joint->swing1Limit = r.limit;
            bar.joint->swing2Limit = r.limit;
            bar.joint->captureRestPose();
            run(bar);
        }
        EXPECT_LT(maxDroop, r.limit + 4) << r.kind << " " << r.limit;
        // Together the two bounds form a window: for a limit of 30 the greatest droop must lie
        // between 24 and 34.
        EXPECT_GT(maxDroop, r.limit - 6) << r.kind << " " << r.limit;  // it did swing down to the stop
        EXPECT_LT(maxSlip, 0.02f) << r.kind;
    }
}

TEST(JointTest, JoinedBodiesDoNotPushEachOtherApartUnlessAsked) {
    struct Row {
        bool joined, enableCollision, ignored;
        bool staysPut;
    } rows[] = {{false, false, false, false},
                {true, false, false, true},
                {true, true, false, false},
                {false, false, true, true}};
    for (const Row& r : rows) {
        PhysicsTestContext ctx;
        // Without gravity, only the contact between the boxes can drive them apart.
        Physics::setGravity(Vec3(0));
        SceneObject& a = ctx.createBox(Vec3(0, 1, 0), Vec3(0.4f), Quat(1, 0, 0, 0), 1.0f, "A");
        // Boxes 0.4 m wide with centres 0.3 m apart overlap by 0.1 m, so they separate unless
        // their collision is off.
        SceneObject& b = ctx.createBox(Vec3(0.3f, 1, 0), Vec3(0.4f), Quat(1, 0, 0, 0), 1.0f, "B");
        if (r.joined) {
            CharacterJoint& j = b.addComponent<CharacterJoint>();
            j.connectedBody = a.getComponent<RigidBody>();
            // Half the distance back towards A, which puts the anchor midway between the centres.
            j.anchor = Vec3(-0.15f, 0, 0);
            // Limits this wide keep the joint's angles from influencing the result.
            j.swing1Limit = j.swing2Limit = 170;
            j.twistLimit = 170;
            j.enableCollision = r.enableCollision;
            j.captureRestPose();
        }
        // Set on A alone, yet it must hold for the pair.
        if (r.ignored) a.getComponent<RigidBody>()->ignoreCollisionWith(*b.getComponent<RigidBody>());
        ctx.simulate(0.5f);
        // The two displacements are added, so movement of either box counts.
        const float moved = glm::length(b.transform().position() - Vec3(0.3f, 1, 0)) +
                            glm::length(a.transform().position() - Vec3(0, 1, 0));
        if (r.staysPut) EXPECT_LT(moved, 1e-3f) << r.joined << r.enableCollision << r.ignored;
        else EXPECT_GT(moved, 0.02f) << r.joined << r.enableCollision << r.ignored;
    }
}

TEST(JointTest, ABodyThatLeavesAndRejoinsTheWorldGetsItsJointBack) {
    PhysicsTestContext ctx;
    Bar<HingeJoint> bar(ctx, Vec3(0, 2, 0));
    bar.joint->axis = Vec3(0, 0, 1);
    bar.joint->minLimit = -20;
    bar.joint->maxLimit = 20;
    bar.joint->captureRestPose();
    ctx.simulate(0.2f);
    ASSERT_TRUE(bar.joint->isBuilt());
    // The joint must be dropped with its body and come back after enabling, without a second
    // captureRestPose.
    bar.body->setEnabled(false);
    ctx.simulate(0.1f);
    EXPECT_FALSE(bar.joint->isBuilt());
    bar.body->setEnabled(true);
    ctx.simulate(2.0f);
    EXPECT_TRUE(bar.joint->isBuilt());
    // The limit of 20 plus 4 for overshoot. The bar had already dropped before it was disabled, so
    // a rest pose taken anew from there would let it hang lower than this.
    EXPECT_LT(bar.droop(), 24.0f);
    EXPECT_LT(glm::length(bar.anchorWorld() - Vec3(0, 2, 0)), 0.01f);
}

TEST(JointTest, AJointWithoutABodyWarnsAndHoldsNothing) {
    PhysicsTestContext ctx;
    // Capturing starts before the joint is added, so the warning is caught whenever it is logged.
    LogCapture log;
    SceneObject& o = ctx.scene().createObject("Loose");
    o.addComponent<HingeJoint>();
    ctx.simulate(0.1f);
    EXPECT_FALSE(o.getComponent<HingeJoint>()->isBuilt());
    EXPECT_TRUE(log.contains("Joint on 'Loose': the object has no simulated RigidBody, so the joint holds nothing"));
}

}  // namespace
}  // namespace engine
