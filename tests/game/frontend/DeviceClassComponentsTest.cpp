// The components that adapt the game to the device: quality and physics steps, the far clip of
// a low-end camera, and the rewarded-video button that needs a network and a video.
#include "engine/render/Camera.h"
#include "game/frontend/LowEndControl.h"
#include "game/frontend/Quality_Seetings.h"
#include "game/frontend/internetconnectivity.h"
#include "tests/game/frontend/FrontendFixture.h"

namespace frontendtest {
namespace {

class DeviceClass : public FrontendFixture {
public:
    // The time steps and the quality level are process-wide and changed by these tests, so they
    // are put back for whatever runs next.
    ~DeviceClass() override {
        Time::fixedDeltaTime = 0.02f;
        Time::maximumDeltaTime = 1.0f / 3;
        Device::setQualityLevel(3);
    }
};

TEST_F(DeviceClass, MemoryPicksQualityStepsAndFarClip) {
    struct Case {
        int memoryMB, quality;
        float step, maximum, far;
    };
    const Case cases[] = {
        {2048, 0, 0.025f, 0.15f, 150.0f},  // low-end: at most 2048 MB
        {2049, 3, 0.02f, 0.1f, 600.0f},
        {3072, 3, 0.02f, 0.1f, 600.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memoryMB);
        Device::overrideMemoryMB(c.memoryMB);
        // Level 2 is neither of the expected results, so a component that sets nothing fails in
        // every case.
        Device::setQualityLevel(2);
        auto& q = with<game::Quality_Seetings>("Quality");
        // Only the low-end steps are set, before the frame in which the component applies them;
        // the other cases check its default high-quality steps.
        q.Low_Quality_Fixed_Step = 0.025f;
        q.Low_Quality_Maximum_Step = 0.15f;
        frame();
        EXPECT_EQ(Device::qualityLevel(), c.quality);
        EXPECT_FLOAT_EQ(Time::fixedDeltaTime, c.step);
        EXPECT_FLOAT_EQ(Time::maximumDeltaTime, c.maximum);

        // Built inactive so that the far clip and the camera reference are in place before
        // LowEndControl wakes. No frame runs before the check, so activation alone must apply the
        // clip.
        SceneObject& cam = object("Camera", nullptr, false);
        auto& camera = cam.addComponent<Camera>();
        camera.farClipPlane = 600;
        cam.addComponent<game::LowEndControl>().camera = &camera;
        cam.setActive(true);
        EXPECT_FLOAT_EQ(camera.farClipPlane, c.far);
    }
}

TEST_F(DeviceClass, AZeroPhysicsStepIsRefused) {
    auto& q = with<game::Quality_Seetings>("Quality");
    // The fixture reports 4096 MB, so the high-quality step is the one used. Refusing it leaves
    // the current 0.02 s untouched.
    q.high_Quality_Fixed_Step = 0;
    frame();
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime, 0.02f);
    EXPECT_TRUE(log.contains("Quality_Seetings: the physics step 0 s is not positive; keeping 0.02 s"));
}

TEST_F(DeviceClass, TheVideoButtonHidesWithoutANetworkOrAVideo) {
    // Both passes end hidden: the first has no network, the second has one but no video. The check
    // directly follows activation, so the button must hide itself without waiting for a frame.
    for (bool online : {false, true}) {
        SCOPED_TRACE(online);
        Device::overrideReachability(online ? NetworkReachability::ReachableViaLocalAreaNetwork
                                            : NetworkReachability::NotReachable);
        SceneObject& button = object("Video", nullptr, false);
        button.addComponent<game::internetconnectivity>();
        button.setActive(true);
        EXPECT_FALSE(button.activeSelf()) << "no mediator here, so no video is ready";
    }
}

}  // namespace
}  // namespace frontendtest
