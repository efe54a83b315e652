// keyboardControls on the virtual input package, driven through its injection calls.
#include "game/bike/keyboardControls.h"

#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "game/SceneNames.h"

using engine::Input;

namespace {

// Runs keyboardControls inside a headless App. The hub is not handed to the component: it only
// sits on an object named kGameScenario, so every test needs one frame() before key or axis input
// can reach it.
struct KeyboardControlsTest : ::testing::Test {
    engine::App app;
    game::controlHub* hub = nullptr;
    game::keyboardControls* keys = nullptr;

    void SetUp() override {
        app.addSystem<engine::InputSystem>();
        hub = &app.scene().createObject(game::names::kGameScenario).addComponent<game::controlHub>();
        keys = &app.scene().createObject("input").addComponent<game::keyboardControls>();
    }
    void frame() { app.frame(1.0 / 60.0); }
};

TEST_F(KeyboardControlsTest, FindsTheHubAtStart) {
    frame();
    EXPECT_EQ(keys->outsideControls.get(), hub);
    EXPECT_EQ(keys->ctrlHub.get(), &hub->object());
}

TEST_F(KeyboardControlsTest, ThrottleScalingAndTheFullThrottleKey) {
    struct Case {
        float axis;
        bool two;
        float vertical;
    };
    // Forward axis values are scaled down, so 0.5 becomes 0.5 / kKeyboardAxisScale, while negative
    // ones pass unscaled. Key 2 overrides the axis in both directions, even at -1.
    for (Case c : {Case{1, false, game::kKeyboardFullForward}, Case{-1, false, -1},
                   Case{0.5f, false, 0.5f / game::kKeyboardAxisScale}, Case{-0.5f, false, -0.5f}, Case{0, false, 0},
                   Case{0, true, 1}, Case{-1, true, 1}}) {
        Input::forceAxis("Vertical", c.axis);
        // Injected key state outlives a case, so the key is released explicitly when the case does
        // not want it.
        if (c.two) Input::pressKey("2");
        else Input::releaseKey("2");
        frame();
        EXPECT_FLOAT_EQ(hub->Vertical, c.vertical) << c.axis << (c.two ? " with 2" : "");
    }
    Input::releaseKey("2");
    Input::forceAxis("Vertical", 1.0f);
    frame();
    EXPECT_LT(hub->Vertical, 0.9f);  // never the full-throttle band from the axis
    // Pins the number itself; the table compares against kKeyboardFullForward and would pass
    // whatever that constant held.
    EXPECT_NEAR(hub->Vertical, 0.8993f, 1e-4f);
}

TEST_F(KeyboardControlsTest, SteeringFromTheAxisOrTheTilt) {
    Input::forceAxis("Horizontal", -0.25f);
    Input::setAcceleration({1.7f, 0, 0});
    frame();
    EXPECT_FLOAT_EQ(hub->Horizontal, -0.25f);
    // The axis and the tilt are both injected all along, so this field alone decides which one
    // reaches the hub.
    keys->controls = game::control::accelaration;
    frame();
    EXPECT_FLOAT_EQ(hub->Horizontal, 1.7f);  // a shaken device exceeds 1
}

TEST_F(KeyboardControlsTest, WeightShiftRampsPerFrameAndSnapsBack) {
    Input::pressKey("F");
    for (int i = 1; i <= 9; ++i) {
        frame();
        EXPECT_LT(hub->VerticalMassShift, 1.0f) << i;
    }
    frame();
    // The comparison is exact, so a ramp that overshoots 1 through float rounding fails here. The
    // frame after it checks that the value holds at the limit.
    EXPECT_EQ(hub->VerticalMassShift, 1.0f);  // exactly, on the tenth frame
    frame();
    EXPECT_EQ(hub->VerticalMassShift, 1.0f);
    Input::releaseKey("F");
    frame();
    EXPECT_EQ(hub->VerticalMassShift, 0.0f);

    Input::pressKey("Q");
    for (int i = 0; i < 15; ++i) frame();
    EXPECT_FLOAT_EQ(hub->HorizontalMassShift, -1.0f);
    Input::pressKey("E");  // both held: +0.1 then -0.1
    frame();
    EXPECT_FLOAT_EQ(hub->HorizontalMassShift, -1.0f);
    // E is still down, so the shift ramps from -1 to -0.9 instead of snapping to 0; the snap needs
    // both keys up.
    Input::releaseKey("Q");
    frame();
    EXPECT_NEAR(hub->HorizontalMassShift, -0.9f, 1e-5f);
    Input::releaseKey("E");
    frame();
    EXPECT_EQ(hub->HorizontalMassShift, 0.0f);
}

TEST_F(KeyboardControlsTest, ToggleAndHeldButtons) {
    Input::pressKey("Z");
    frame();
    EXPECT_TRUE(hub->ESPMode);
    frame();  // still held: no second toggle
    EXPECT_TRUE(hub->ESPMode);
    // The toggle acts on the press, so a frame with the key up must pass before Z counts as
    // pressed again.
    Input::releaseKey("Z");
    frame();
    Input::pressKey("Z");
    frame();
    EXPECT_FALSE(hub->ESPMode);

    Input::pressKey("X");
    Input::pressKey("R");
    Input::pressKey("RightShift");
    frame();
    EXPECT_TRUE(hub->rearBrakeOn);
    EXPECT_TRUE(hub->restartBike);
    EXPECT_TRUE(hub->fullRestartBike);
    Input::releaseKey("X");
    Input::releaseKey("R");
    Input::releaseKey("RightShift");
    frame();
    EXPECT_FALSE(hub->rearBrakeOn || hub->restartBike || hub->fullRestartBike);
}

}  // namespace
