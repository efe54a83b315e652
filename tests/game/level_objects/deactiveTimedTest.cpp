// The decoration that flies into the chase camera, against the real gameplay controller.
#include "game/level_objects/deactiveTimed.h"

#include <gtest/gtest.h>

#include "engine/core/Device.h"
#include "engine/render/Camera.h"
#include "game/bike/camSwitcher.h"
#include "tests/game/level_objects/LevelFixture.h"

namespace {

using engine::Vec3;

// Checks a prop that waits, flies to the chase camera while facing the bike, then hides at its
// starting place. SetUp gives the controller the two things the flight needs: a bike, and a
// camSwitcher whose backCamera is 40 m from the prop. addFlyer then creates the prop, and
// activating it starts the delay. The camera lies straight along -z at the prop's own height, so
// progress can be read from z alone.
struct DeactiveTimedTest : ::testing::Test, game::test::LevelFixture {
    engine::SceneObject* camera = nullptr;
    engine::SceneObject* prop = nullptr;
    game::deactiveTimed* flyer = nullptr;
    const Vec3 start{0, 3, 40};

    void SetUp() override {
        buildScene();
        engine::SceneObject& finish = gate("Finish", Vec3(0, 1, 200));
        buildController({&finish});
        buildBike(Vec3(0, 1, 10));
        camera = &make("BackCamera");
        camera->transform().setPosition(Vec3(0, 3, 0));
        auto& cam = camera->addComponent<engine::Camera>();
        auto& chase = make("BikeCamera").addComponent<game::camSwitcher>();
        chase.setEnabled(false);  // only its camera is needed here
        chase.backCamera = &cam;
        controller->bikeCamera = &chase;
        frames(1);
    }

    void addFlyer(float delay) {
        prop = &make("Balloon");
        prop->transform().setPosition(start);
        // The prop is off while the component is added, so the delay is in place before the first
        // enabling uses it.
        prop->setActive(false);
        flyer = &prop->addComponent<game::deactiveTimed>();
        flyer->deactiveTime = delay;
        prop->setActive(true);
    }
};

TEST_F(DeactiveTimedTest, WaitsItsDelayFliesIntoTheCameraThenSnapsBackHiddenAndRepeatsWhenReEnabled) {
    // The second round only re-enables the same object, which proves that the first left its
    // position, flag and wait ready for another flight.
    for (int cycle = 0; cycle < 2; ++cycle) {
        if (cycle == 0) addFlyer(2);
        else prop->setActive(true);
        // 1.96 s is just short of the delay of 2 and the next 0.1 s passes it, so the start of the
        // flight is pinned between the two checks.
        seconds(1.96f);
        EXPECT_EQ(prop->transform().position(), start) << "cycle " << cycle;
        seconds(0.1f);
        EXPECT_LT(prop->transform().position().z, start.z) << "cycle " << cycle;
        // 40 m at 40 m/s: it is there a little after a second.
        seconds(1.2f);
        EXPECT_FALSE(prop->activeSelf()) << "cycle " << cycle;
        EXPECT_FALSE(flyer->go);
        EXPECT_EQ(prop->transform().position(), start);
    }
}

TEST_F(DeactiveTimedTest, TurnsToFaceTheBikeOnTheWay) {
    addFlyer(0);
    seconds(0.3f);
    const Vec3 toBike = glm::normalize(bike->transform().position() - prop->transform().position());
    EXPECT_GT(glm::dot(prop->transform().forward(), toBike), 0.999f);
    // This rules out roll. For an upright object, the height of its up vector equals the
    // horizontal length of its forward vector: looking 30 degrees down, both are 0.866.
    EXPECT_NEAR(glm::dot(prop->transform().up(), Vec3(0, 1, 0)), glm::length(glm::vec2(toBike.x, toBike.z)), 1e-3f);
}

TEST_F(DeactiveTimedTest, FlightSpeedFollowsTheDeviceClassAndScaledTime) {
    struct Case {
        int memoryMB;
        float timeScale;
        float speed;  // (m/s)
    };
    // The rows sit on both sides of the limit: 2048 MB still flies at 90 and 2049 MB at 40. The
    // last row halves the time scale, which must halve the distance but not multiply.
    for (const Case c : {Case{2048, 1, 90}, Case{1024, 1, 90}, Case{2049, 1, 40}, Case{4096, 1, 40},
                         Case{4096, 0.5f, 40}}) {
        // The memory size is set before the prop is enabled, as multiply is already expected to
        // hold its value right after addFlyer.
        engine::Device::overrideMemoryMB(c.memoryMB);
        addFlyer(0);
        EXPECT_EQ(flyer->multiply, c.speed) << c.memoryMB;
        frames(1);  // the delay of 0 ends on this frame's sequence pass
        engine::Time::timeScale = c.timeScale;
        const float z = prop->transform().position().z;
        frames(1);
        EXPECT_NEAR(z - prop->transform().position().z, c.speed * c.timeScale * engine::Time::fixedDeltaTime, 1e-3f)
            << c.memoryMB << " MB at time scale " << c.timeScale;
        engine::Time::timeScale = 1;
        // The prop is removed and a frame run at normal speed, so the next row starts with a
        // single flyer.
        scene().destroy(*prop);
        frames(1);
    }
}

TEST_F(DeactiveTimedTest, StaysWhereItIsWithoutACameraOrABikeToFlyAt) {
    // The camera is still there; taking away the bike alone must be enough to keep the prop in
    // place and visible, even though its delay is over.
    controller->player = nullptr;
    addFlyer(0);
    seconds(0.5f);
    EXPECT_EQ(prop->transform().position(), start);
    EXPECT_TRUE(prop->activeSelf());
}

}  // namespace
