/*
 * Moves a focus between controls with keys, a gamepad and the pointer, and checks where it lands
 * and what gets pressed. The helpers inject input and run frames through step(); the tests then
 * read the focused object's name and the list of clicks. Whether the focus frame is showing
 * matters as much as the focus itself: with it hidden, a submit goes to the default button. Input
 * is static state, so the fixture resets it before and after each test.
 */
#include "engine/ui/UiNavigation.h"

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "tests/engine/ui/UiFixture.h"

namespace engine::test {
namespace {

// Four buttons in a 2 x 2 grid (screen y grows upwards):
//   A (100, 500)   B (500, 500)
//   C (100, 300)   D (500, 300)
struct UiNavigationTest : UiFixture {
    // Declared ahead of the buttons, whose listeners write to it. The buttons are created in the
    // order A, B, C, D, which is also the draw order that Tab and the first focus follow, so
    // reordering these members changes the expected results.
    std::vector<std::string> pressed;
    Button& a = button("A", {100, 500});
    Button& b = button("B", {500, 500});
    Button& c = button("C", {100, 300});
    Button& d = button("D", {500, 300});

    UiNavigationTest() { Input::reset(true); }
    ~UiNavigationTest() override { Input::reset(true); }

    // The listener keeps the name as a bare pointer, so it must outlive the button; string
    // literals do.
    Button& button(const char* name, Vec2 at, SceneObject* parent = nullptr) {
        SceneObject& o = box(name, parent, at, {200, 80});
        Button& btn = o.addComponent<Button>();
        btn.onClick.addListener([this, name] { pressed.push_back(name); });
        return btn;
    }
    // One frame with the key (or gamepad button) gone down, one with it released.
    void key(const char* name) {
        Input::pressKey(name);
        step();
        Input::releaseKey(name);
        step();
    }
    void pad(const char* button) {
        Input::gamepadButton(0, button, true);
        step();
        Input::gamepadButton(0, button, false);
        step();
    }
    // The input update comes first, so a key pressed just before the call is already visible to
    // the UI pass of the same step.
    void step() {
        Input::update(1.0f / 60.0f);
        ui.dispatchUi();
    }
    // An empty name stands for no focus at all.
    std::string focusedName() const {
        Selectable* s = ui.navigation.focused();
        return s ? s->object().name : "";
    }
};

// Four keys trace the whole grid: Down shows the focus on A, Right goes to B, Down to D and Left
// to C. Five Tabs visit A, B, C and D and come back to A.
TEST_F(UiNavigationTest, ArrowsMoveToTheNearestButtonThatWay) {
    struct Case {
        std::vector<const char*> keys;
        const char* focused;
    };
    const Case cases[] = {
        {{"Down"}, "A"},  // the first press shows the focus on the first button, no move
        {{"Down", "Right"}, "B"},
        {{"Down", "Down"}, "C"},
        {{"Down", "Right", "Down", "Left"}, "C"},
        {{"Down", "Right", "Right"}, "B"},  // no wrap at the edge
        {{"Down", "Up", "Up"}, "A"},
        {{"Tab", "Tab", "Tab"}, "C"},                // Tab walks draw order
        {{"Tab", "Tab", "Tab", "Tab", "Tab"}, "A"},  // and wraps
    };
    for (const Case& k : cases) {
        // A fresh navigation object forgets the focus, so each case starts with nothing focused
        // and its first key only shows it.
        ui.navigation = UiNavigation{};
        for (const char* name : k.keys) key(name);
        EXPECT_EQ(focusedName(), k.focused) << k.keys.size() << " keys ending in " << k.keys.back();
        EXPECT_TRUE(ui.navigation.frameVisible());
    }
    EXPECT_TRUE(pressed.empty()) << "moving never presses";
}

TEST_F(UiNavigationTest, SubmitPressesTheFocusedButtonOrTheDefault) {
    d.navigationDefault = true;
    key("Return");
    EXPECT_EQ(pressed, std::vector<std::string>{"D"}) << "one Return with nothing focused presses the default";
    // Left reaches C, which works only if the submit before it left the focus on D with the frame
    // showing. Space and KeypadEnter then press C once each.
    key("Left");
    key("Space");
    key("KeypadEnter");
    EXPECT_EQ(pressed, (std::vector<std::string>{"D", "C", "C"}));
}

TEST_F(UiNavigationTest, ABlindSubmitPressesNothingElseWhileTheDefaultIsSwitchedOff) {
    // Nothing focused, the default hidden or greyed out: the first Return only shows the focus.
    for (bool hidden : {true, false}) {
        ui.navigation = UiNavigation{};
        pressed.clear();
        d.navigationDefault = true;
        if (hidden) d.object().setActive(false);
        else d.setInteractable(false);
        key("Return");
        EXPECT_TRUE(pressed.empty()) << (hidden ? "hidden" : "not interactable");
        EXPECT_EQ(focusedName(), "A");
        EXPECT_TRUE(ui.navigation.frameVisible());
        key("Return");
        EXPECT_EQ(pressed, std::vector<std::string>{"A"}) << "a shown focus is pressed as usual";
        d.object().setActive(true);
        d.setInteractable(true);
    }
    // A default inside a closed panel is not switched off itself: the first control still answers.
    ui.navigation = UiNavigation{};
    pressed.clear();
    SceneObject& closed = box("Closed", nullptr, {0, 0}, {10, 10});
    button("Inside", {5, 5}, &closed).navigationDefault = true;
    closed.setActive(false);
    // Leaves Inside as the only default. Its own object is still active and only its parent is
    // closed, so a single Return goes straight to A, the first control in draw order.
    d.navigationDefault = false;
    key("Return");
    EXPECT_EQ(pressed, std::vector<std::string>{"A"});
}

// Each of three buttons is ruled out in a different way: not navigable, not interactable, not
// active. The first key therefore lands on D, although it is drawn last.
TEST_F(UiNavigationTest, FocusSkipsWhatCannotBePressed) {
    a.navigable = false;
    b.setInteractable(false);
    c.object().setActive(false);
    key("Down");
    EXPECT_EQ(focusedName(), "D");
    key("Up");
    key("Left");
    EXPECT_EQ(focusedName(), "D") << "nothing else can take the focus";
    // With the last candidate gone the focus is dropped, and Return finds nothing to press.
    d.object().setActive(false);
    key("Return");
    EXPECT_EQ(focusedName(), "");
    EXPECT_TRUE(pressed.empty());
}

TEST_F(UiNavigationTest, APanelOnTopKeepsTheFocusAndGivesItBackWhenItCloses) {
    key("Down");
    key("Right");
    ASSERT_EQ(focusedName(), "B");
    // A full-screen panel drawn after the grid covers it; its own buttons are all that is reachable.
    SceneObject& panel = box("Panel", nullptr, {0, 0}, {1280, 720});
    button("Yes", {300, 200}, &panel);
    Button& no = button("No", {700, 200}, &panel);
    // Makes the focus land on No when the panel opens, although Yes is drawn first.
    no.navigationDefault = true;
    // No key is involved: the UI pass itself sees that B is covered and moves the focus into the
    // panel. Closing the panel brings it back to B in the same way.
    step();
    EXPECT_EQ(focusedName(), "No");
    key("Left");
    EXPECT_EQ(focusedName(), "Yes");
    key("Up");
    EXPECT_EQ(focusedName(), "Yes") << "the covered grid is out of reach";
    panel.setActive(false);
    step();
    EXPECT_EQ(focusedName(), "B");
}

// With A and B off, the first Down shows the focus on C and the second goes to the track below it.
// Right and Left then change the value by 0.1 instead of moving the focus, while Up still leaves
// for C.
TEST_F(UiNavigationTest, LeftAndRightMoveAFocusedSlider) {
    a.object().setActive(false);
    b.object().setActive(false);
    SceneObject& track = box("Volume", nullptr, {100, 100}, {400, 20});
    Slider& slider = track.addComponent<Slider>();
    slider.setValue(0.5f);
    key("Down");
    key("Down");
    ASSERT_EQ(focusedName(), "Volume");
    key("Right");
    EXPECT_NEAR(slider.value(), 0.6f, 1e-5f);
    key("Left");
    key("Left");
    EXPECT_NEAR(slider.value(), 0.4f, 1e-5f);
    EXPECT_EQ(focusedName(), "Volume") << "left and right stay on the slider";
    key("Up");
    EXPECT_EQ(focusedName(), "C");
}

TEST_F(UiNavigationTest, GamepadDpadStickAndA) {
    pad("dpdown");
    pad("dpright");
    EXPECT_EQ(focusedName(), "B");
    // A positive stick y points down, the opposite of screen y, so this goes from B to D.
    Input::gamepadAxis(0, "lefty", 0.9f);  // stick down, held for several frames: one move
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(focusedName(), "D");
    // The stick returns to the centre before it is pushed the other way, so the next push counts
    // as a new move.
    Input::gamepadAxis(0, "lefty", 0.0f);
    step();
    Input::gamepadAxis(0, "leftx", -0.9f);
    step();
    EXPECT_EQ(focusedName(), "C");
    pad("a");
    EXPECT_EQ(pressed, std::vector<std::string>{"C"});
}

TEST_F(UiNavigationTest, APointerPressHidesTheFrameUntilTheNextKey) {
    key("Down");
    UiDrawList list;
    ui.navigation.appendFrame(list);
    // Each bar is a quad of two triangles, so 6 indices, and 4 * 6 = 24.
    EXPECT_EQ(list.indices.size(), 24u) << "four bars around the focused button";
    // This point lies outside all four buttons, so the tap hides the frame without clicking
    // anything.
    tapAt(1, {1200, 700});
    EXPECT_FALSE(ui.navigation.frameVisible());
    // appendFrame adds to the list, so the old bars must go before the list can show that a hidden
    // frame draws nothing.
    list.clear();
    ui.navigation.appendFrame(list);
    EXPECT_TRUE(list.indices.empty());
    // The focus is still on A, so this key moves at once to B; only a key pressed with no focus at
    // all is spent on showing it.
    key("Right");
    EXPECT_EQ(focusedName(), "B") << "the focus kept its place while hidden";

    // Return with the frame hidden presses the default, not the control the frame left.
    d.navigationDefault = true;
    tapAt(1, {1200, 700});
    key("Return");
    EXPECT_EQ(pressed, std::vector<std::string>{"D"});
    EXPECT_EQ(focusedName(), "D");
}

}  // namespace
}  // namespace engine::test
