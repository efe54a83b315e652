#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "tests/engine/physics/PhysicsTestContext.h"

using namespace engine;
using namespace engine::test;

namespace {
// A free-floating box body, gravity off.
RigidBody& floatingBox(PhysicsTestContext& ctx, float mass, const Vec3& pos = Vec3(0, 10, 0)) {
    SceneObject& o = ctx.createBox(pos, Vec3(1, 0.5f, 2), Quat(1, 0, 0, 0), mass);
    RigidBody& rb = *o.getComponent<RigidBody>();
    rb.setUseGravity(false);
    rb.setAngularDrag(0);
    return rb;
}
}  // namespace

TEST(RigidBody, ForceModesChangeVelocityByTheirRule) {
    struct Row {
        ForceMode mode;
        float mass;
        float expectedDv;
    };  // for a push of 10 along x, 0.02 s step
    const Row rows[] = {
        {ForceMode::Force, 2.0f, 10.0f / 2.0f * 0.02f},
        {ForceMode::Impulse, 2.0f, 10.0f / 2.0f},
        {ForceMode::Acceleration, 2.0f, 10.0f * 0.02f},
        {ForceMode::Acceleration, 50.0f, 10.0f * 0.02f},  // whatever the mass
        {ForceMode::VelocityChange, 50.0f, 10.0f},
    };
    for (const Row& r : rows) {
        PhysicsTestContext ctx;
        RigidBody& rb = floatingBox(ctx, r.mass);
        ctx.simulate(0.02f);
        rb.addForce(Vec3(10, 0, 0), r.mode);
        ctx.simulate(0.02f);
        EXPECT_NEAR(rb.velocity().x, r.expectedDv, 1e-4f) << int(r.mode) << " mass " << r.mass;
    }
}

TEST(RigidBody, DragScalesVelocityEachStep) {
    PhysicsTestContext ctx;
    RigidBody& rb = floatingBox(ctx, 1.0f);
    rb.setDrag(5.0f);
    rb.setVelocity(Vec3(0, 0, 10));
    ctx.simulate(0.02f);
    EXPECT_NEAR(rb.velocity().z, 10.0f / (1.0f + 0.02f * 5.0f), 1e-4f);
}

TEST(RigidBody, ChangingTheCentreOfMassKeepsTheWorldPose) {
    PhysicsTestContext ctx;
    RigidBody& rb = floatingBox(ctx, 10.0f, Vec3(1, 5, 2));
    rb.transform().setRotation(math::fromEuler(10, 30, 0));
    ctx.simulate(0.04f);
    const Vec3 pos = rb.transform().position();
    const Quat rot = rb.transform().rotation();
    rb.setCenterOfMass(Vec3(0, -0.4f, 0.7f));
    ctx.simulate(0.1f);
    EXPECT_LT(glm::length(rb.transform().position() - pos), 1e-4f);
    EXPECT_LT(math::angleBetween(rb.transform().rotation(), rot), 0.01f);
    EXPECT_LT(glm::length(rb.worldCenterOfMass() - rb.transform().transformPoint(Vec3(0, -0.4f, 0.7f))), 1e-4f);
}

TEST(RigidBody, ZeroMomentLocksThatAxisOnly) {
    PhysicsTestContext ctx;
    RigidBody& rb = floatingBox(ctx, 200.0f);
    const Vec3 computed = rb.inertiaTensor();
    EXPECT_GT(computed.z, 0.0f);
    rb.setInertiaTensor(Vec3(computed.x, computed.y, 0));
    const Vec3 top = rb.transform().position() + Vec3(0, 1, 0);
    ctx.simulate(0.02f, [&] {
        rb.addForceAtPosition(Vec3(500, 0, 0), top);  // would roll it about z
        rb.addForceAtPosition(Vec3(0, 0, 500), top);  // pitches it about x
    });
    ctx.simulate(0.5f);
    const Vec3 w = rb.angularVelocity();
    EXPECT_EQ(w.z, 0.0f);
    EXPECT_GT(std::fabs(w.x), 0.01f);
    EXPECT_NEAR(math::deltaAngle(0, rb.transform().eulerAngles().z), 0.0f, 1e-3f);
}

TEST(RigidBody, TeleportKeepsVelocityAndFreezeRotationStopsSpin) {
    PhysicsTestContext ctx;
    RigidBody& rb = floatingBox(ctx, 1.0f);
    rb.setVelocity(Vec3(0, 0, 3));
    ctx.simulate(0.1f);
    rb.transform().setPosition(Vec3(50, 10, 0));
    ctx.simulate(0.1f);
    EXPECT_NEAR(rb.transform().position().x, 50.0f, 1e-4f);
    EXPECT_NEAR(rb.transform().position().z, 0.3f, 1e-3f);
    EXPECT_NEAR(rb.velocity().z, 3.0f, 1e-4f);
    rb.setFreezeRotation(true);
    rb.addTorque(Vec3(0, 100, 0), ForceMode::Impulse);
    ctx.simulate(0.1f);
    EXPECT_EQ(glm::length(rb.angularVelocity()), 0.0f);
}

TEST(RigidBody, KinematicBodyFollowsItsTransformAndPushes) {
    PhysicsTestContext ctx;
    ctx.createFloor();
    SceneObject& ball = ctx.createSphere(Vec3(0, 0.5f, 2), 0.5f, 1.0f);
    SceneObject& pusher = ctx.createBox(Vec3(0, 0.5f, 0), Vec3(2, 1, 1), Quat(1, 0, 0, 0), 10.0f);
    RigidBody& k = *pusher.getComponent<RigidBody>();
    k.setIsKinematic(true);
    ctx.simulate(0.2f);
    EXPECT_NEAR(pusher.transform().position().y, 0.5f, 1e-5f);                     // no gravity on a kinematic body
    ctx.simulate(1.0f, [&] { pusher.transform().translate(Vec3(0, 0, 0.04f)); });  // 2 m/s
    EXPECT_GT(ball.transform().position().z, 3.0f);
}

namespace {
// Writes its object's rotation from the pose it reads, every step, the way the bike's lean does.
struct RollWriter : Behaviour {
    ENGINE_TYPE(RollWriter)
    void fixedUpdate() override {
        const Vec3 e = transform().eulerAngles();
        transform().setEulerAngles(Vec3(e.x, e.y, 0.0f));
    }
};
}  // namespace

TEST(RigidBody, InterpolatedBodyRewrittenInFixedUpdateStillMoves) {
    // Frames of a third of a step: between steps the object shows a blend of the last two poses.
    // The pose rewritten in fixedUpdate must start from the simulation, or the body is pinned to
    // the blend and never gets anywhere.
    for (bool interpolate : {false, true}) {
        PhysicsTestContext ctx;
        RigidBody& rb = floatingBox(ctx, 1.0f);
        rb.setInterpolation(interpolate);
        rb.object().addComponent<RollWriter>();
        rb.setVelocity(Vec3(0, 0, 10));
        for (int i = 0; i < 150; ++i) ctx.app.frame(Time::fixedDeltaTime / 3.0f);
        // 50 steps of 0.02 s at 10 m/s; the interpolated pose trails the simulation by up to a step.
        EXPECT_NEAR(rb.position().z, 10.0f, 1e-3f) << "interpolation " << interpolate;
        EXPECT_NEAR(rb.transform().position().z, 10.0f, 0.21f) << "interpolation " << interpolate;
    }
}

namespace {
// Turns its object a little every frame after the frame's updates, the way a rotation tween does.
struct LateTurner : Behaviour {
    ENGINE_TYPE(LateTurner)
    void lateUpdate() override { transform().rotate(Vec3(0.0f, 3.0f, 0.0f)); }
};
}  // namespace

TEST(RigidBody, RotationWrittenAfterTheBlendLeavesTheBodyOnItsPath) {
    // The interpolation shows a blend one step behind; a rotation written over it must not carry
    // the blended position back into the simulation, or the body hangs where it was (a stunt spin
    // froze the bike in mid-air).
    for (float frame : {Time::fixedDeltaTime, Time::fixedDeltaTime / 3.0f, Time::fixedDeltaTime * 0.8f}) {
        PhysicsTestContext ctx;
        RigidBody& rb = floatingBox(ctx, 1.0f);
        rb.setInterpolation(true);
        rb.object().addComponent<LateTurner>();
        rb.setVelocity(Vec3(0, 0, 10));
        const int frames = static_cast<int>(std::lround(1.0f / frame));
        for (int i = 0; i < frames; ++i) ctx.app.frame(frame);
        EXPECT_NEAR(rb.position().z, 10.0f, 0.21f) << "frame " << frame;
        EXPECT_NEAR(rb.transform().eulerAngles().y, std::fmod(3.0f * float(frames), 360.0f), 1e-2f) << "frame " << frame;
    }
}

TEST(RigidBody, HandMoveBetweenStepsStillTeleportsAnInterpolatedBody) {
    PhysicsTestContext ctx;
    RigidBody& rb = floatingBox(ctx, 1.0f);
    rb.setInterpolation(true);
    rb.setVelocity(Vec3(0, 0, 10));
    for (int i = 0; i < 7; ++i) ctx.app.frame(Time::fixedDeltaTime / 3.0f);
    rb.transform().setPosition(Vec3(5, 10, 0));
    for (int i = 0; i < 3; ++i) ctx.app.frame(Time::fixedDeltaTime / 3.0f);
    EXPECT_NEAR(rb.position().x, 5.0f, 1e-4f);
    EXPECT_NEAR(rb.position().z, 0.2f, 1e-3f);  // one step at 10 m/s from where it was put
}

// A collider leaving a body takes its share of the shape and of the centre of mass with it, and
// nothing of it is hit afterwards (its child shape leaves the compound at once).
TEST(RigidBody, ACollidersRemovalTakesItsShapeAndMassShareWithIt) {
    PhysicsTestContext ctx;
    SceneObject& body = ctx.scene().createObject("Body");
    body.transform().setPosition(Vec3(0, 10, 0));
    RigidBody& rb = body.addComponent<RigidBody>();
    rb.setUseGravity(false);
    for (float x : {-2.0f, 2.0f}) {
        SceneObject& part = ctx.scene().createObject(x < 0 ? "Left" : "Right", &body.transform());
        part.transform().setLocalPosition(Vec3(x, 0, 0));
        part.addComponent<BoxCollider>().setSize(Vec3(1));
    }
    ctx.simulate(0.02f);
    EXPECT_NEAR(rb.centerOfMass().x, 0.0f, 1e-4f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(Vec3(2, 20, 0), Vec3(0, -1, 0), hit));

    body.transform().find("Right")->object().getComponent<BoxCollider>()->setEnabled(false);
    EXPECT_FALSE(Physics::raycast(Vec3(2, 20, 0), Vec3(0, -1, 0), hit)) << "gone before the next step";
    ctx.simulate(0.02f);
    EXPECT_NEAR(rb.centerOfMass().x, -2.0f, 1e-4f);
    EXPECT_TRUE(Physics::raycast(Vec3(-2, 20, 0), Vec3(0, -1, 0), hit));
}

// A kinematic body whose colliders are all off (a rider's limbs while he rides) is left out of the
// broadphase: it must still read its motion as velocity, and push again once a collider is back on.
TEST(RigidBody, KinematicBodyWithItsCollidersOffKeepsItsVelocityAndPushesWhenOneComesBack) {
    PhysicsTestContext ctx;
    ctx.createFloor();
    SceneObject& ball = ctx.createSphere(Vec3(0, 0.5f, 2), 0.5f, 1.0f);
    SceneObject& pusher = ctx.createBox(Vec3(0, 0.5f, -1), Vec3(2, 1, 1), Quat(1, 0, 0, 0), 10.0f);
    RigidBody& k = *pusher.getComponent<RigidBody>();
    k.setIsKinematic(true);
    BoxCollider& shape = *pusher.getComponent<BoxCollider>();
    shape.setEnabled(false);
    ctx.simulate(0.2f);
    const Vec3 ballAt = ball.transform().position();

    const auto push = [&] { pusher.transform().translate(Vec3(0, 0, 0.04f)); };  // 2 m/s
    ctx.simulate(0.6f, push);  // through the ball and out the other side
    EXPECT_NEAR(k.velocity().z, 2.0f, 1e-3f);
    EXPECT_NEAR(glm::length(ball.transform().position() - ballAt), 0.0f, 1e-4f) << "nothing to push with";
    RaycastHit hit;
    EXPECT_FALSE(Physics::raycast(pusher.transform().position() + Vec3(0, 5, 0), Vec3(0, -1, 0), hit, 4.8f));

    pusher.transform().setPosition(Vec3(0, 0.5f, -1));
    shape.setEnabled(true);
    ctx.simulate(1.5f, push);
    EXPECT_GT(ball.transform().position().z, 3.0f);
    EXPECT_TRUE(Physics::raycast(pusher.transform().position() + Vec3(0, 5, 0), Vec3(0, -1, 0), hit, 4.8f));

    // Turned dynamic with its collider off again, it falls through the floor like any shapeless body.
    shape.setEnabled(false);
    k.setIsKinematic(false);
    ctx.simulate(0.5f);
    EXPECT_LT(pusher.transform().position().y, -0.5f);
}
