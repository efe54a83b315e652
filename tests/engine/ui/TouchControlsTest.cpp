#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/input/Bindings.h"
#include "engine/input/Input.h"
#include "engine/ui/TouchButton.h"
#include "engine/ui/TouchJoystick.h"
#include "tests/engine/ui/UiFixture.h"

namespace engine::test {
namespace {

// Two sticks and two buttons on the 1280 x 720 test canvas:
//   Steer  (880,40 360x300) writes Horizontal / Vertical; its knob is the first child
//   Weight (40,40 300x160)  no axes; presses F/V/E/Q past half way
//   Brake  (600,40 80x60)   holds X
//   Reset  (600,140 80x60)  holds RightShift and R
struct TouchControlsTest : UiFixture {
    TouchJoystick* steer = nullptr;
    TouchJoystick* weight = nullptr;
    TouchButton* brake = nullptr;
    TouchButton* reset = nullptr;
    RectTransform* knob = nullptr;

    TouchControlsTest() {
        Input::reset(/*keepListener=*/true);
        Bindings b;
        std::string error;
        EXPECT_TRUE(b.apply(nlohmann::json::parse(R"({"axes": {
            "Horizontal": {"positive": ["Right"], "negative": ["Left"], "gravity": 3, "sensitivity": 3},
            "Vertical": {"positive": ["Up"], "negative": ["Down"], "gamepad": [{"axis": "righttrigger"}]}}})"),
                            error))
            << error;
        Input::setBindings(b);

        SceneObject& s = box("Steer", nullptr, {880, 40}, {360, 300});
        SceneObject& k = box("Knob", &s, {0, 0}, {90, 90});
        knob = k.getComponent<RectTransform>();
        knob->anchorMin = knob->anchorMax = knob->pivot = {0.5f, 0.5f};
        knob->anchoredPosition = {0, 0};
        steer = &s.addComponent<TouchJoystick>();

        SceneObject& w = box("Weight", nullptr, {40, 40}, {300, 160});
        weight = &w.addComponent<TouchJoystick>();
        weight->horizontalAxis.clear();
        weight->verticalAxis.clear();
        weight->upKey = "F";
        weight->downKey = "V";
        weight->rightKey = "E";
        weight->leftKey = "Q";

        brake = &box("Brake", nullptr, {600, 40}, {80, 60}).addComponent<TouchButton>();
        brake->keys = {"X"};
        reset = &box("Reset", nullptr, {600, 140}, {80, 60}).addComponent<TouchButton>();
        reset->keys = {"RightShift", "R"};
    }

    // One frame: the UI pass hands the queued pointers to the controls, the next input pass makes
    // what they wrote visible to the game.
    void step() {
        ui.dispatchUi();
        Input::update(1.0f / 60.0f);
        frame();
    }
    void down(int id, Vec2 p) { ui.pointerDown(id, p), step(); }
    void move(int id, Vec2 p) { ui.pointerMove(id, p), step(); }
    void up(int id, Vec2 p) { ui.pointerUp(id, p), step(); }
    static Vec2 axes() { return {Input::getAxis("Horizontal"), Input::getAxis("Vertical")}; }
};

constexpr Vec2 kSteerCentre{1060, 190};  // half size 180 x 150

TEST_F(TouchControlsTest, DragMapsTheAreaOntoTheAxesAndReleaseReturnsToZero) {
    struct Case {
        Vec2 finger;
        Vec2 expected;
    };
    const Case cases[] = {
        {kSteerCentre, {0, 0}},
        {kSteerCentre + Vec2(180, 0), {1, 0}},      // right edge
        {kSteerCentre + Vec2(-90, 0), {-0.5f, 0}},  // half way left
        {kSteerCentre + Vec2(0, 150), {0, 1}},      // top edge
        {kSteerCentre + Vec2(0, -75), {0, -0.5f}},
        {kSteerCentre + Vec2(540, 0), {1, 0}},                        // far beyond the edge, off the area
        {kSteerCentre + Vec2(180, 150), {0.70710677f, 0.70710677f}},  // the corner clamps to length 1
    };
    down(1, kSteerCentre);
    for (const Case& c : cases) {
        move(1, c.finger);
        EXPECT_NEAR(axes().x, c.expected.x, 1e-4f) << c.finger.x << "," << c.finger.y;
        EXPECT_NEAR(axes().y, c.expected.y, 1e-4f) << c.finger.x << "," << c.finger.y;
        EXPECT_LE(glm::length(steer->value()), 1.0f + 1e-5f);
        // The knob sits where the stick points, inside the area.
        EXPECT_NEAR(knob->anchoredPosition.x, c.expected.x * 180, 1e-2f);
        EXPECT_NEAR(knob->anchoredPosition.y, c.expected.y * 150, 1e-2f);
    }
    up(1, kSteerCentre + Vec2(540, 0));
    EXPECT_EQ(axes(), Vec2(0, 0));
    EXPECT_EQ(knob->anchoredPosition, Vec2(0, 0));
    EXPECT_EQ(steer->pointerId(), -1);
}

TEST_F(TouchControlsTest, APressOffCentreSetsTheStickAtOnce) {
    down(1, kSteerCentre + Vec2(90, 75));
    EXPECT_NEAR(axes().x, 0.5f, 1e-4f);
    EXPECT_NEAR(axes().y, 0.5f, 1e-4f);
}

TEST_F(TouchControlsTest, TwoFingersWorkTwoSticksAndOneLiftingLeavesTheOther) {
    down(1, kSteerCentre + Vec2(180, 0));
    down(2, Vec2(190, 120) + Vec2(0, 80));  // weight stick pushed fully forward
    EXPECT_NEAR(axes().x, 1.0f, 1e-4f);
    EXPECT_TRUE(Input::getKey("F"));
    EXPECT_FALSE(Input::getKey("V") || Input::getKey("E") || Input::getKey("Q"));

    // A second finger on the held stick does not take it over.
    down(3, kSteerCentre + Vec2(-180, 0));
    EXPECT_NEAR(axes().x, 1.0f, 1e-4f);
    up(3, kSteerCentre + Vec2(-180, 0));
    EXPECT_NEAR(axes().x, 1.0f, 1e-4f);

    move(2, Vec2(190, 120) + Vec2(-150, 0));  // now fully left: Q instead of F
    EXPECT_TRUE(Input::getKey("Q"));
    EXPECT_FALSE(Input::getKey("F"));
    up(2, Vec2(40, 120));
    EXPECT_FALSE(Input::getKey("Q"));
    EXPECT_NEAR(axes().x, 1.0f, 1e-4f) << "the steering finger is still down";
    up(1, kSteerCentre);
    EXPECT_EQ(axes(), Vec2(0, 0));
}

TEST_F(TouchControlsTest, AButtonHoldsItsKeysUntilItsFingerLiftsOrLeaves) {
    down(4, {640, 70});
    EXPECT_TRUE(Input::getKey("X"));
    EXPECT_TRUE(Input::getKeyDown("X"));
    move(4, {650, 80});  // still on the button
    EXPECT_TRUE(Input::getKey("X"));
    EXPECT_FALSE(Input::getKeyDown("X"));
    up(5, {640, 70});  // some other finger
    EXPECT_TRUE(Input::getKey("X"));
    up(4, {640, 70});
    EXPECT_FALSE(Input::getKey("X"));
    EXPECT_TRUE(Input::getKeyUp("X"));

    down(4, {640, 170});  // the reset button holds both of its keys
    EXPECT_TRUE(Input::getKey("R") && Input::getKey("RightShift"));
    move(4, {640, 400});  // slides off it
    EXPECT_FALSE(Input::getKey("R") || Input::getKey("RightShift"));
    EXPECT_FALSE(reset->held());
}

TEST_F(TouchControlsTest, ATapBetweenTwoFramesStillShowsAsOnePress) {
    ui.pointerDown(4, {640, 70});
    ui.pointerUp(4, {640, 70});
    step();
    EXPECT_TRUE(Input::getKeyDown("X"));
    step();
    EXPECT_FALSE(Input::getKey("X"));
}

TEST_F(TouchControlsTest, TouchCombinesWithKeyboardAndGamepadTheStrongerWinning) {
    // A key held through the keyboard and a touch button: up only when both let go.
    Input::pressKey("X", KeySource::Keyboard);
    down(4, {640, 70});
    up(4, {640, 70});
    EXPECT_TRUE(Input::getKey("X"));
    Input::releaseKey("X", KeySource::Keyboard);
    step();
    EXPECT_FALSE(Input::getKey("X"));

    // Axis: the keyboard ramps Horizontal towards 1; a stick at -0.5 wins until the ramp passes it.
    down(1, kSteerCentre + Vec2(-90, 0));
    EXPECT_NEAR(Input::getAxis("Horizontal"), -0.5f, 1e-4f);
    Input::pressKey("Right", KeySource::Keyboard);
    for (int i = 0; i < 60; ++i) step();  // a second at 3 units/s: the key's value is 1
    EXPECT_NEAR(Input::getAxis("Horizontal"), 1.0f, 1e-4f);
    Input::releaseKey("Right", KeySource::Keyboard);
    for (int i = 0; i < 60; ++i) step();
    EXPECT_NEAR(Input::getAxis("Horizontal"), -0.5f, 1e-4f);

    // A gamepad trigger harder than the stick's forward value wins on Vertical.
    move(1, kSteerCentre + Vec2(0, 45));  // 0.3 forward
    Input::gamepadAxis(0, "righttrigger", 0.8f);
    step();
    EXPECT_NEAR(Input::getAxis("Vertical"), 0.8f, 1e-4f);
    EXPECT_NEAR(Input::getAxisRaw("Vertical"), 0.8f, 1e-4f);
    Input::gamepadAxis(0, "righttrigger", 0.0f);
    step();
    EXPECT_NEAR(Input::getAxisRaw("Vertical"), 0.3f, 1e-4f);
}

TEST_F(TouchControlsTest, ReleaseAllLetsGoOfSticksAndButtons) {
    down(1, kSteerCentre + Vec2(180, 0));
    down(2, Vec2(190, 200));
    down(4, {640, 70});
    ASSERT_TRUE(Input::getKey("X") && Input::getKey("F"));
    Input::releaseAll();
    EXPECT_EQ(axes(), Vec2(0, 0)) << "at once, before any frame";
    Input::update(1.0f / 60.0f);
    frame();  // the controls notice the focus loss in their update
    EXPECT_FALSE(Input::getKey("X") || Input::getKey("F"));
    EXPECT_EQ(steer->pointerId(), -1);
    EXPECT_EQ(knob->anchoredPosition, Vec2(0, 0));
    EXPECT_FALSE(brake->held());
    EXPECT_EQ(weight->pointerId(), -1);
    // The fingers' own releases arriving late change nothing; a new press works again.
    up(1, kSteerCentre);
    down(1, kSteerCentre + Vec2(0, 150));
    EXPECT_NEAR(axes().y, 1.0f, 1e-4f);
}

TEST_F(TouchControlsTest, SwitchingAControlOffLetsGo) {
    down(1, kSteerCentre + Vec2(180, 0));
    down(4, {640, 70});
    steer->setEnabled(false);
    brake->object().setActive(false);
    step();
    EXPECT_EQ(axes(), Vec2(0, 0));
    EXPECT_FALSE(Input::getKey("X"));
}

}  // namespace
}  // namespace engine::test
