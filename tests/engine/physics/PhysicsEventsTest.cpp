#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/physics/Collision.h"
#include "tests/engine/physics/PhysicsTestContext.h"

using namespace engine;
using namespace engine::test;

namespace {

std::vector<std::string> journal;

// Writes "<object>.<event>(<other>)" for every physics callback.
class Listener : public Behaviour {
public:
    ENGINE_TYPE(Listener)
    std::function<void(Listener&)> onEvent;
    float lastImpactSpeed = 0;
    void onTriggerEnter(Collider& c) override { note("enter", c.object().name); }
    void onTriggerExit(Collider& c) override { note("exit", c.object().name); }
    void onCollisionEnter(const Collision& c) override {
        lastImpactSpeed = glm::length(c.relativeVelocity);
        note("hit", c.gameObject->name);
    }
    void note(const char* what, const std::string& other) {
        journal.push_back(object().name + "." + what + "(" + other + ")");
        if (onEvent) onEvent(*this);
    }
};

using J = std::vector<std::string>;

struct PhysicsEvents : ::testing::Test {
    PhysicsTestContext ctx;
    void SetUp() override { journal.clear(); }
    SceneObject& trigger(const char* name, const Vec3& pos, const Vec3& size) {
        SceneObject& o = ctx.createBox(pos, size, Quat(1, 0, 0, 0), 0, name);
        o.getComponent<Collider>()->setIsTrigger(true);
        o.addComponent<Listener>();
        return o;
    }
    SceneObject& ball(const char* name, const Vec3& pos, float mass = 1.0f) {
        SceneObject& o = ctx.createSphere(pos, 0.25f, mass);
        o.name = name;
        o.addComponent<Listener>();
        return o;
    }
    J take() { return std::exchange(journal, {}); }
};

}  // namespace

TEST_F(PhysicsEvents, FallingBodyEntersAndLeavesAStaticTrigger) {
    trigger("Gate", Vec3(0, 5, 0), Vec3(2, 1, 2));
    ball("Ball", Vec3(0, 7, 0));
    ctx.simulate(0.4f);
    EXPECT_TRUE(take().empty());
    ctx.simulate(0.2f);  // the ball's bottom is just inside the gate now
    EXPECT_EQ(take(), (J{"Gate.enter(Ball)", "Ball.enter(Gate)"}));
    ctx.simulate(1.0f);
    EXPECT_EQ(take(), (J{"Gate.exit(Ball)", "Ball.exit(Gate)"}));
}

TEST_F(PhysicsEvents, WhoNeedsABody) {
    struct Row {
        const char* name;
        bool kinematic;
        bool body;
        bool expectEvents;
    };
    const Row rows[] = {
        {"dynamic body", false, true, true},
        {"kinematic body", true, true, true},
        {"static collider", false, false, false},
    };
    for (const Row& r : rows) {
        PhysicsTestContext local;
        journal.clear();
        SceneObject& gate = local.createBox(Vec3(0), Vec3(2), Quat(1, 0, 0, 0), 0, "Gate");
        gate.getComponent<Collider>()->setIsTrigger(true);
        gate.addComponent<Listener>();
        SceneObject& mover =
            local.createBox(Vec3(0, 0, -5), Vec3(0.5f), Quat(1, 0, 0, 0), r.body ? 1.0f : 0.0f, "Mover");
        if (RigidBody* rb = mover.getComponent<RigidBody>()) {
            rb->setUseGravity(false);
            rb->setIsKinematic(r.kinematic);
        }
        local.simulate(2.0f, [&] { mover.transform().translate(Vec3(0, 0, 0.1f)); });
        EXPECT_EQ(!journal.empty(), r.expectEvents) << r.name;
        if (r.expectEvents) {
            ASSERT_GE(journal.size(), 1u) << r.name;
            EXPECT_EQ(journal.front(), "Gate.enter(Mover)") << r.name;
        }
    }
}

TEST_F(PhysicsEvents, CollisionEnterReachesBothSidesWithTheImpactSpeed) {
    SceneObject& floor = ctx.createFloor();
    floor.addComponent<Listener>();
    SceneObject& b = ball("Ball", Vec3(0, 1.25f, 0));
    ctx.simulate(1.0f);
    // Both sides hear of it; which goes first follows the colliders' ids, not a rule.
    EXPECT_THAT(take(), ::testing::UnorderedElementsAre("Floor.hit(Ball)", "Ball.hit(Floor)"));
    // Dropped from 1 m: about sqrt(2 g h) at first touch.
    EXPECT_NEAR(b.getComponent<Listener>()->lastImpactSpeed, std::sqrt(2 * 9.81f * 1.0f), 0.3f);
    ctx.simulate(1.0f);
    EXPECT_TRUE(take().empty());  // resting contact is not a new collision
}

TEST_F(PhysicsEvents, LayersThatIgnoreEachOtherNeitherTouchNorTrigger) {
    SceneObject& gate = trigger("Gate", Vec3(0, 5, 0), Vec3(2, 1, 2));
    SceneObject& floor = ctx.createFloor();
    SceneObject& b = ball("Ball", Vec3(0, 7, 0));
    gate.layer = 8;
    floor.layer = 9;
    b.layer = 10;
    Physics::ignoreLayerCollision(10, 8);
    Physics::ignoreLayerCollision(10, 9);
    ctx.simulate(2.0f);
    EXPECT_TRUE(take().empty());
    EXPECT_LT(b.transform().position().y, -1.0f);  // fell through the floor
}

TEST_F(PhysicsEvents, ReceiverDeactivatedDuringDispatchGetsNothingFurther) {
    SceneObject& gate = trigger("Gate", Vec3(0, 5, 0), Vec3(4, 1, 2));
    ball("A", Vec3(-1, 7, 0));
    ball("B", Vec3(1, 7, 0));
    gate.getComponent<Listener>()->onEvent = [&](Listener& l) { l.object().setActive(false); };
    ctx.simulate(0.9f);
    const J got = take();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front().rfind("Gate.enter(", 0), 0u) << got.front();
    // Gate went inactive with its first callback: no second enter, and no exits later either.
    for (size_t i = 1; i < got.size(); ++i) EXPECT_NE(got[i].rfind("Gate.", 0), 0u) << got[i];
    ctx.simulate(1.0f);
    for (const std::string& line : take()) EXPECT_NE(line.rfind("Gate.", 0), 0u) << line;
}

TEST_F(PhysicsEvents, ReceiverDestroyedDuringDispatchGetsNothingFurther) {
    trigger("Gate", Vec3(0, 5, 0), Vec3(4, 1, 2));
    SceneObject& a = ball("A", Vec3(0, 7, 0));
    a.getComponent<Listener>()->onEvent = [&](Listener& l) { ctx.app.destroy(l.object()); };
    ctx.simulate(2.0f);
    const J got = take();
    EXPECT_EQ(got, (J{"Gate.enter(A)", "A.enter(Gate)"}));  // no exit for a destroyed body
}

TEST(PhysicsRaycast, NearestNonTriggerHitWithMaskAndIgnoredBody) {
    PhysicsTestContext ctx;
    ctx.createFloor();
    SceneObject& near = ctx.createBox(Vec3(0, 0, 5), Vec3(1), Quat(1, 0, 0, 0), 0, "Near");
    SceneObject& far = ctx.createBox(Vec3(0, 0, 10), Vec3(1), Quat(1, 0, 0, 0), 0, "Far");
    SceneObject& ghost = ctx.createBox(Vec3(0, 0, 2), Vec3(1), Quat(1, 0, 0, 0), 0, "Ghost");
    ghost.getComponent<Collider>()->setIsTrigger(true);
    TwoWheeler tw = ctx.createTwoWheeler(Vec3(0, 0, 20));
    far.layer = 5;
    ctx.simulate(0.02f);

    RaycastHit hit;
    const Vec3 o(0, 0.25f, 0);  // above the floor's surface
    ASSERT_TRUE(Physics::raycast(o, Vec3(0, 0, 1), hit));
    EXPECT_EQ(&hit.collider->object(), &near);  // the trigger in front is ignored
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_EQ(hit.rigidbody(), nullptr);

    near.layer = 4;
    ctx.simulate(0.02f);  // layer changes apply from the next step
    ASSERT_TRUE(Physics::raycast(o, Vec3(0, 0, 1), hit, 100.0f, ~(1u << 4)));
    EXPECT_EQ(&hit.collider->object(), &far);
    EXPECT_FALSE(Physics::raycast(o, Vec3(0, 0, 1), hit, 100.0f, (1u << 7)));
    EXPECT_FALSE(Physics::raycast(o, Vec3(0, 0, 1), 3.0f));

    // Down through the two-wheeler's frame onto the floor when the body is ignored.
    const Vec3 above = tw.root->transform().position() + Vec3(0, 3, 0);
    ASSERT_TRUE(Physics::raycast(above, Vec3(0, -1, 0), hit));
    EXPECT_EQ(hit.rigidbody(), tw.body);
    EXPECT_EQ(hit.collider->object().name, "Frame");
    ASSERT_TRUE(Physics::raycast(above, Vec3(0, -1, 0), hit, 100.0f, layers::kDefaultRaycastLayers, tw.body));
    EXPECT_EQ(hit.collider->object().name, "Floor");
}

// Boxes are hit exactly wherever they face the ray: a tilted slab's top, the side of a turned
// block, a graze past its corner; a sphere still goes through the general test.
TEST(PhysicsRaycast, TurnedBoxesAreHitExactlyOnTheFaceTheRayMeets) {
    PhysicsTestContext ctx;
    // A 2 m cube turned 45° about y at x = 10: its corner points at the ray from −x.
    ctx.createBox(Vec3(10, 5, 0), Vec3(2), math::angleAxis(45.0f, Vec3(0, 1, 0)), 0, "Diamond");
    // A slab tilted 20° about x whose top passes through (0, 0, 0).
    const Quat tilt = math::angleAxis(-20.0f, Vec3(1, 0, 0));
    ctx.createBox(tilt * Vec3(0, -0.5f, 0), Vec3(4, 1, 10), tilt, 0, "Slab");
    ctx.createSphere(Vec3(-10, 5, 0), 1.0f, 0);
    ctx.simulate(0.02f);

    struct Case {
        Vec3 origin, dir;
        bool hits;
        float distance;
        Vec3 normal;
    };  // normal 0: an edge
    const float diag = std::sqrt(2.0f);
    const Case cases[] = {
        {Vec3(0, 3, 2), Vec3(0, -1, 0), true, 3.0f - 2.0f * std::tan(20.0f * math::kDeg2Rad), tilt * Vec3(0, 1, 0)},
        {Vec3(0, 5, 0), Vec3(1, 0, 0), true, 10.0f - diag, Vec3(0)},
        {Vec3(0, 5, 0.5f), Vec3(1, 0, 0), true, 10.0f - diag + 0.5f, glm::normalize(Vec3(-1, 0, 1))},
        {Vec3(0, 5, 1.5f), Vec3(1, 0, 0), false, 0, Vec3(0)},        // past the far corner
        {Vec3(0, 5, 0), Vec3(-1, 0, 0), true, 9.0f, Vec3(1, 0, 0)},  // the sphere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.origin.x << "," << c.origin.y << "," << c.origin.z << " dir " << c.dir.x);
        RaycastHit hit;
        ASSERT_EQ(Physics::raycast(c.origin, c.dir, hit, 50.0f), c.hits);
        if (!c.hits) continue;
        EXPECT_NEAR(hit.distance, c.distance, 2e-3f);
        if (c.normal != Vec3(0)) {
            EXPECT_GT(glm::dot(hit.normal, c.normal), 0.999f);
        }
    }

    // As in the general test, a ray that starts inside a box does not see that box.
    RaycastHit hit;
    EXPECT_FALSE(Physics::raycast(Vec3(10, 5, 0), Vec3(0, -1, 0), hit, 50.0f));
}
