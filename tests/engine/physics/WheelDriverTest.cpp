// The content-side driver of a wheel: torques sampled from its curves at each fixed step.
#include "engine/physics/WheelDriver.h"

#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "tests/engine/physics/PhysicsTestContext.h"

using namespace engine;
using namespace engine::test;

namespace {

struct WheelDriverTest : ::testing::Test {
    PhysicsTestContext ctx;
    TwoWheeler tw;
    WheelDriver* driver = nullptr;
    void SetUp() override {
        ctx.createFloor();
        tw = ctx.createTwoWheeler(Vec3(0));
        driver = &tw.root->addComponent<WheelDriver>();
        driver->wheel = tw.rear;
    }
};

TEST_F(WheelDriverTest, SamplesItsCurvesOncePerFixedStepFromTimeZero) {
    // Motor ramps 0 → 100 N·m over one second; the brake curve dips below zero, which counts as none.
    driver->motorTorque = Curve::linear(0, 0, 1, 100);
    driver->brakeTorque = Curve::linear(0, -50, 1, 50);
    struct Case {
        int steps;
        float motor, brake;
    };  // what the wheel holds after `steps` steps
    for (const Case& c : {Case{1, 0, 0}, Case{26, 50, 0}, Case{51, 100, 50}, Case{80, 100, 50}}) {
        while (std::lround(driver->elapsed() / ctx.step()) < c.steps) ctx.simulate(ctx.step());
        EXPECT_NEAR(tw.rear->motorTorque, c.motor, 1e-3f) << c.steps;
        EXPECT_NEAR(tw.rear->brakeTorque, c.brake, 1e-3f) << c.steps;
    }
    EXPECT_EQ(tw.front->motorTorque, 0.0f) << "only its own wheel";
}

TEST_F(WheelDriverTest, LetsGoOfTheWheelWhenDisabledAndToleratesNone) {
    driver->motorTorque = Curve::linear(0, 200, 1, 200);
    ctx.simulate(0.5f);
    EXPECT_GT(tw.rear->rpm(), 0.0f);
    driver->setEnabled(false);
    EXPECT_EQ(tw.rear->motorTorque, 0.0f);
    driver->setEnabled(true);
    driver->wheel = nullptr;
    ctx.simulate(0.1f);  // no wheel: nothing to drive, nothing breaks
    EXPECT_EQ(tw.rear->motorTorque, 0.0f);
}

}  // namespace
