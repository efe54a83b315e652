// mobileControls through the UI system's pointer events on a 1280 x 720 overlay canvas.
#include "game/bike/mobileControls.h"

#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "game/SceneNames.h"
#include "game/bike/keyboardControls.h"
#include "tests/engine/ui/UiFixture.h"

namespace {

using engine::Vec2;
using engine::Vec3;

// Canvas
//   Controls (whole screen, no graphic)  mobileControls
//     JoyRight  x 880..1280, y 0..400, pivot bottom-right; Knob inside
//     JoyLeft   x 0..400,    y 0..400, pivot bottom-right; KnobLeft inside
//     Button_X, Button_R, Button_Rf, Button_E, Button_rev, Stick  in a row from x 500 at y 600
struct MobileControlsTest : engine::test::UiFixture {
    game::controlHub* hub = nullptr;
    game::mobileControls* mc = nullptr;
    engine::Image* right = nullptr;
    engine::Image* left = nullptr;

    // The hub, the sticks and the buttons exist before the component is added, and both stick
    // images are assigned before the first frame, because that frame is when mobileControls takes
    // the hub and looks up the knobs.
    MobileControlsTest() {
        hub = &app.scene().createObject(game::names::kGameScenario).addComponent<game::controlHub>();
        engine::SceneObject& controls = box("Controls", nullptr, {0, 0}, {1280, 720}, false);
        right = joystick("JoyRight", controls, 1280);
        left = joystick("JoyLeft", controls, 400);
        // Buttons are 50 wide and 60 apart, so Button_X spans 500..550 and Button_Rf 620..670. The
        // tests rely on this when they touch the centres (525, 625) and (645, 625) directly.
        float x = 500;
        for (const char* name : {"Button_X", "Button_R", "Button_Rf", "Button_E", "Button_rev", "Stick"}) {
            box(name, &controls, {x, 600}, {50, 50});
            x += 60;
        }
        mc = &controls.addComponent<game::mobileControls>();
        mc->bgImgJoyRight = right;
        mc->bgImgJoyLeft = left;
        frame();  // start
    }
    engine::Image* joystick(const char* name, engine::SceneObject& parent, float rightEdge) {
        engine::SceneObject& bg = box(name, &parent, {rightEdge, 0}, {400, 400});
        // With the pivot at the bottom right, the 400-wide area extends to the left of rightEdge:
        // 1280 gives x 880..1280.
        engine::rectTransformOf(bg).pivot = {1, 0};
        engine::SceneObject& knob = box("Knob", &bg, {0, 0}, {80, 80});
        engine::RectTransform& k = engine::rectTransformOf(knob);
        // Centred anchors and pivot make anchoredPosition the knob's offset from the middle of the
        // area, zero at rest, which is what the tests compare with the input vector.
        k.anchorMin = k.anchorMax = k.pivot = {0.5f, 0.5f};
        return bg.getComponent<engine::Image>();
    }
    Vec2 knob(engine::Image* bg) {
        return engine::rectTransformOf(bg->transform().getChild(0)->object()).anchoredPosition;
    }
    // Like move and up, this dispatches at once, so the hub can be checked without running a
    // frame. The id stands for a finger, and different ids can be down together.
    void down(int id, Vec2 p) {
        ui.pointerDown(id, p);
        ui.dispatchUi();
    }
    void move(int id, Vec2 p) {
        ui.pointerMove(id, p);
        ui.dispatchUi();
    }
    void up(int id, Vec2 p) {
        ui.pointerUp(id, p);
        ui.dispatchUi();
    }
    // Touches the centre of the named object, found by averaging two opposite corners. It uses
    // finger 1 and leaves it down, so the caller sends up(1, ...) when a release matters.
    void press(const char* name) {
        engine::SceneObject* o = app.scene().findAnyByName(name);
        const auto c = engine::rectTransformOf(*o).worldCorners();
        down(1, (c[0] + c[2]) * 0.5f);
    }
};

TEST_F(MobileControlsTest, StartTakesTheHubAndTheKnobs) {
    EXPECT_EQ(mc->outsideControls.get(), hub);
    EXPECT_EQ(mc->joystickImg.get(), right->transform().getChild(0)->object().getComponent<engine::Image>());
    EXPECT_EQ(mc->joystickImgLeft.get(), left->transform().getChild(0)->object().getComponent<engine::Image>());
}

TEST_F(MobileControlsTest, RightStickMapsTheAreaOntoTheUnitDisc) {
    struct Case {
        Vec2 at;
        Vec3 vector;
    };
    const float r = 0.70710678f;
    // The offset from the centre (1080, 200) is divided by the half size 200. (1180, 300) gives
    // (0.5, 0.5); the corner gives (1, 1), whose length 1.414 is cut to 1, leaving 0.7071 on each
    // axis; (1270, 700) gives (0.95, 2.5) before normalising.
    for (Case c : {Case{{1080, 200}, {0, 0, 0}},                             // centre
                   Case{{1180, 300}, {0.5f, 0, 0.5f}},                       // inside the disc: unchanged
                   Case{{1280, 400}, {r, 0, r}},                             // corner: normalised
                   Case{{1270, 700}, glm::normalize(Vec3(0.95f, 0, 2.5f))},  // dragged beyond the area
                   Case{{1080, 0}, {0, 0, -1}}}) {
        // Each case is a complete touch, from a press at the centre to a release, so no drag
        // carries over into the next one.
        down(1, {1080, 200});
        move(1, c.at);
        EXPECT_NEAR(mc->inputVector.x, c.vector.x, 1e-5f) << c.at.x << "," << c.at.y;
        EXPECT_NEAR(mc->inputVector.z, c.vector.z, 1e-5f) << c.at.x << "," << c.at.y;
        EXPECT_LE(glm::length(mc->inputVector), 1.0f + 1e-6f);
        EXPECT_FLOAT_EQ(hub->Horizontal, mc->inputVector.x);
        EXPECT_FLOAT_EQ(hub->Vertical, mc->inputVector.z);
        EXPECT_NEAR(knob(right).x, mc->inputVector.x * 200, 1e-3f);
        EXPECT_NEAR(knob(right).y, mc->inputVector.z * 200, 1e-3f);
        up(1, c.at);
    }
}

TEST_F(MobileControlsTest, LeftStickOnlyBelow170Pixels) {
    down(1, {200, 100});
    move(1, {200, 100});
    // The left area is centred on (200, 200), so y 100 gives (100 - 200) / 200 = -0.5 and x 200
    // gives 0.
    EXPECT_NEAR(hub->VerticalMassShift, -0.5f, 1e-5f);
    EXPECT_NEAR(hub->HorizontalMassShift, 0.0f, 1e-5f);
    // One pixel under the height limit, so this move still counts; x 300 gives 0.5.
    move(1, {300, 169});
    const float vm = hub->VerticalMassShift, hm = hub->HorizontalMassShift;
    EXPECT_NEAR(hm, 0.5f, 1e-5f);
    // If it were accepted, this point would give -0.5 across and 0.5 up, so both comparisons would
    // notice.
    move(1, {100, 300});  // on the left half but above 170: nothing changes
    EXPECT_EQ(hub->VerticalMassShift, vm);
    EXPECT_EQ(hub->HorizontalMassShift, hm);
    EXPECT_EQ(hub->Vertical, 0.0f);  // the right stick ignores the left half
    EXPECT_EQ(hub->Horizontal, 0.0f);
}

TEST_F(MobileControlsTest, AnyPointerUpClearsBothSticksAndHeldButtons) {
    down(1, {1080, 200});
    move(1, {1180, 300});
    down(2, {200, 100});
    move(2, {300, 50});
    down(3, {525, 625});  // Button_X
    // Set directly instead of through Button_E, so that the release below has a latched value it
    // must leave alone.
    hub->ESPMode = true;
    EXPECT_TRUE(hub->rearBrakeOn);
    EXPECT_NE(hub->Vertical, 0.0f);
    EXPECT_NE(hub->HorizontalMassShift, 0.0f);
    // Releasing finger 2 resets everything, including the stick and the button that fingers 1 and
    // 3 still hold.
    up(2, {300, 50});  // finger 1 still on the right stick
    EXPECT_EQ(mc->inputVector, Vec3(0.0f));
    EXPECT_EQ(mc->inputVectorLeft, Vec3(0.0f));
    EXPECT_EQ(knob(right), Vec2(0.0f));
    EXPECT_EQ(knob(left), Vec2(0.0f));
    EXPECT_FALSE(hub->rearBrakeOn || hub->restartBike || hub->fullRestartBike || hub->reverse);
    EXPECT_EQ(hub->Vertical, 0.0f);
    EXPECT_EQ(hub->Horizontal, 0.0f);
    EXPECT_EQ(hub->VerticalMassShift, 0.0f);
    EXPECT_EQ(hub->HorizontalMassShift, 0.0f);
    EXPECT_TRUE(hub->ESPMode);  // the toggle is latched
}

TEST_F(MobileControlsTest, ButtonsByName) {
    press("Button_R");
    EXPECT_TRUE(hub->restartBike);
    EXPECT_FALSE(hub->fullRestartBike);
    down(2, {645, 625});  // Button_Rf while R is held: a full restart
    EXPECT_TRUE(hub->restartBike && hub->fullRestartBike);
    // Finger 1 goes down again without an up in between, since any pointer up would clear the held
    // flags.
    press("Button_rev");
    EXPECT_TRUE(hub->reverse);
    EXPECT_FALSE(hub->rearBrakeOn);

    // Compared with the starting value, so the test does not depend on the default of ESPMode.
    const bool esp = hub->ESPMode;
    press("Button_E");
    EXPECT_NE(hub->ESPMode, esp);
    press("Button_E");
    EXPECT_EQ(hub->ESPMode, esp);
}

TEST_F(MobileControlsTest, PressingTheStickObjectActsAsADrag) {
    engine::RectTransform& stick = engine::rectTransformOf(*app.scene().findAnyByName("Stick"));
    // The 50-pixel object is now centred on (125, 625).
    stick.anchoredPosition = {100, 600};  // left half, above 170: neither area takes it
    press("Stick");
    EXPECT_EQ(hub->Vertical, 0.0f);
    EXPECT_EQ(hub->VerticalMassShift, 0.0f);
    // Ends the first touch before the object moves, so the second press starts fresh.
    up(1, {0, 0});
    stick.anchoredPosition = {1155, 275};  // centre (1180, 300) on the right stick
    press("Stick");
    EXPECT_NEAR(hub->Horizontal, 0.5f, 1e-5f);
    EXPECT_NEAR(hub->Vertical, 0.5f, 1e-5f);
}

TEST_F(MobileControlsTest, KeyboardWinsWhereItWritesEveryFrame) {
    // The input system is added only here because keyboardControls reads from it; the pointer
    // tests do without it. The frame below lets the new component start before any touch arrives.
    app.addSystem<engine::InputSystem>();
    app.scene().createObject("keys").addComponent<game::keyboardControls>();
    frame();
    press("Button_X");
    down(2, {1180, 300});
    move(2, {1180, 300});
    // No key is held, so the keyboard writes false and 0 over the brake and the stick values the
    // touches have just set.
    frame();  // the pointer events are followed by the keyboard's update
    EXPECT_FALSE(hub->rearBrakeOn);
    EXPECT_EQ(hub->Vertical, 0.0f);
    EXPECT_EQ(hub->Horizontal, 0.0f);
}

}  // namespace
