#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsTestContext.h"

using namespace engine;
using namespace engine::test;

TEST(WheelColliderSmoke, SettlesOnFloor) {
    PhysicsTestContext ctx;
    ctx.createFloor();
    TwoWheeler tw = ctx.createTwoWheeler(Vec3(0));
    ctx.simulate(3.0f);
    printf("y=%f rest=%f grounded=%d %d F=%f\n", tw.root->transform().position().y, tw.restHeight, tw.front->isGrounded(), tw.rear->isGrounded(), 0.0f);
    WheelHit h; tw.front->getGroundHit(h); printf("front force %f sprung %f\n", h.force, tw.front->sprungMass());
}
