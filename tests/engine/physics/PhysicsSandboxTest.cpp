// The physics sandbox ride: a body on two wheel colliders, its roll locked by a zero moment as the
// bike does it, on a floor with a ramp, driven by a scripted motor torque from a behaviour's
// fixed update (the way the bike controller drives its wheels).
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "tests/engine/physics/PhysicsTestContext.h"

using namespace engine;
using namespace engine::test;

namespace {

class ScriptedThrottle : public Behaviour {
public:
    ENGINE_TYPE(ScriptedThrottle)
    WheelCollider* rear = nullptr;
    RigidBody* body = nullptr;
    float torque = 0;  // (N·m)
    int fixedSteps = 0;
    void fixedUpdate() override {
        ++fixedSteps;
        rear->motorTorque = torque;
        // The bike writes its roll every step; a locked roll must survive that teleport.
        Vec3 e = transform().eulerAngles();
        transform().setEulerAngles(Vec3(e.x, e.y, 0));
    }
};

}  // namespace

TEST(PhysicsSandbox, RidesOverTheRampOnItsWheels) {
    PhysicsTestContext ctx;
    ctx.createFloor();
    ctx.createRamp(Vec3(0, 0, 15), 12.0f, 8.0f, 4.0f);
    // and down again on the far side: a hump, so the rig rides over it instead of jumping off a lip
    const float topZ = 15.0f + 8.0f * std::cos(12.0f * math::kDeg2Rad);
    const float topY = 8.0f * std::sin(12.0f * math::kDeg2Rad);
    ctx.createRamp(Vec3(0, topY, topZ), -12.0f, 8.0f, 4.0f);
    TwoWheeler tw = ctx.createTwoWheeler(Vec3(0));
    tw.body->setInterpolation(true);
    auto& script = tw.root->addComponent<ScriptedThrottle>();
    script.rear = tw.rear;
    script.body = tw.body;
    script.torque = 150.0f;

    float maxHeight = 0, maxRoll = 0;
    bool wheelsDown = true;
    ctx.simulate(8.0f, [&] {
        const Vec3 p = tw.root->transform().position();
        maxHeight = std::max(maxHeight, p.y);
        maxRoll = std::max(maxRoll, std::fabs(math::deltaAngle(0, tw.root->transform().eulerAngles().z)));
        const float pitch = std::fabs(math::deltaAngle(0, tw.root->transform().eulerAngles().x));
        wheelsDown = wheelsDown && pitch < 60.0f;  // never flipped over
    });
    EXPECT_EQ(script.fixedSteps, 400);
    EXPECT_GT(maxHeight, 1.0f);                           // it went up the ramp
    EXPECT_GT(tw.root->transform().position().z, 25.0f);  // and on past it (the hump ends near 31 m)
    EXPECT_GT(tw.forwardSpeed(), 5.0f);
    EXPECT_TRUE(wheelsDown);
    EXPECT_LT(maxRoll, 0.01f);
    ctx.simulate(1.0f);
    EXPECT_TRUE(tw.front->isGrounded() && tw.rear->isGrounded());  // landed and stays on its wheels
}
