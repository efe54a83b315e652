/*
 * Feeds SDL events into SdlInput and checks what Input reports: keys by name, pointer events and
 * axes. Most events are built by hand and passed straight to the handler; the controller test
 * takes them from SDL's own queue. In either case Input::update must run after the events and
 * before key, pointer or axis state is read, because presses and releases are reported per update.
 */
#include "engine/input/SdlInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Paths.h"
#include "engine/core/Screen.h"
#include "engine/input/Bindings.h"
#include "engine/input/Input.h"

using namespace engine;

namespace {

// Input and Screen hold static state shared by the tests, so each one starts from a reset, the
// bindings file and a fixed 1280x720 screen, on which the expected pixel positions rest.
struct SdlInputTest : ::testing::Test {
    std::vector<PointerEvent> pointers;
    void SetUp() override {
        Input::reset();
        Input::setBindings(Bindings::load(contentPath("input/bindings.json"), {}));
        Input::setPointerListener([this](const PointerEvent& e) { pointers.push_back(e); });
        Screen::width = 1280;
        Screen::height = 720;
    }
    static void send(SDL_Event e) { SdlInput::handleEvent(&e); }
    static SDL_Event key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat;
        return e;
    }
    // SDL gives finger positions as fractions of the window measured from the top left, unlike the
    // mouse, which comes in pixels.
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
};

TEST_F(SdlInputTest, KeyboardKeysArriveByName) {
    struct Case {
        SDL_Keycode sym;
        const char* name;
    };
    // Two keycodes share the name Escape. They can be tested in turn because each case releases
    // its key before the next begins.
    for (Case c :
         {Case{SDLK_2, "2"}, Case{SDLK_f, "F"}, Case{SDLK_RSHIFT, "RightShift"}, Case{SDLK_ESCAPE, "Escape"},
          Case{SDLK_AC_BACK, "Escape"}, Case{SDLK_RETURN, "Return"}, Case{SDLK_UP, "Up"}, Case{SDLK_F11, "F11"}}) {
        send(key(SDL_KEYDOWN, c.sym));
        Input::update(0.016f);
        EXPECT_TRUE(Input::getKeyDown(c.name)) << c.name;
        send(key(SDL_KEYDOWN, c.sym, 1));  // auto-repeat is not a new press
        send(key(SDL_KEYUP, c.sym));
        Input::update(0.016f);
        EXPECT_TRUE(Input::getKeyUp(c.name)) << c.name;
    }
}

TEST_F(SdlInputTest, MouseIsPointerZeroFingersAreFurtherPointers) {
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 100;
    down.button.y = 20;  // near the top of the window
    send(down);
    // The mouse holds pointer 0, so finger 77 becomes pointer 1 and finger 78 pointer 2, whatever
    // SDL's own finger ids are.
    send(finger(SDL_FINGERDOWN, 77, 0.75f, 0.5f));
    send(finger(SDL_FINGERDOWN, 78, 0.25f, 0.9f));
    send(finger(SDL_FINGERUP, 77, 0.75f, 0.5f));
    send(finger(SDL_FINGERDOWN, 79, 0.5f, 0.5f));  // reuses the freed id
    SDL_Event synthetic = down;
    synthetic.button.which = SDL_TOUCH_MOUSEID;  // SDL's mouse copy of a touch: not a second press
    send(synthetic);
    Input::update(0.016f);
    // One mouse press, three finger presses and one finger release make five; a sixth would mean
    // the synthetic press got through.
    ASSERT_EQ(pointers.size(), 5u);
    EXPECT_EQ(pointers[0].id, 0);
    EXPECT_EQ(pointers[0].position, Vec2(100, 700));  // origin bottom-left
    EXPECT_EQ(pointers[1].id, 1);
    // x is 0.75 * 1280 = 960 and y is flipped: (1 - 0.5) * 720 = 360.
    EXPECT_EQ(pointers[1].position, Vec2(960, 360));
    EXPECT_EQ(pointers[2].id, 2);
    // (1 - 0.9) * 720 = 72, compared with a tolerance because 0.9 has no exact float value.
    EXPECT_NEAR(pointers[2].position.y, 72.0f, 1e-3f);
    EXPECT_EQ(pointers[3].phase, PointerPhase::Up);
    EXPECT_EQ(pointers[4].id, 1);
    EXPECT_EQ(Input::heldPointers(), (std::vector<int>{0, 1, 2}));
}

TEST_F(SdlInputTest, FocusLossReleasesEverything) {
    send(key(SDL_KEYDOWN, SDLK_x));
    send(finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
    Input::update(0.016f);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // No key-up or finger-up has been sent, so the releases checked below must come from the focus
    // event itself.
    send(focus);
    Input::update(0.016f);
    EXPECT_TRUE(Input::getKeyUp("X"));
    EXPECT_TRUE(Input::heldPointers().empty());
    send(key(SDL_KEYUP, SDLK_x));  // the late key-up after focus returns changes nothing
    Input::update(0.016f);
    EXPECT_FALSE(Input::getKey("X"));
}

// A virtual game controller goes through SDL's real hot-plug and mapping path.
TEST_F(SdlInputTest, VirtualGameControllerHotPlug) {
    ASSERT_TRUE(SdlInput::init()) << SDL_GetError();
    // The joystick subsystem must be running before a virtual device can be attached. The result
    // is a device index, negative on failure.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    auto pump = [] {
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PollEvent(&e)) SdlInput::handleEvent(&e);
    };
    pump();
    ASSERT_EQ(SdlInput::connectedGamepads(), 1);
    // SDL finds a joystick by instance id only while it is open, so a non-null result also shows
    // that handling the hot-plug event opened the device.
    SDL_Joystick* js = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    ASSERT_TRUE(js);

    SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_LEFTX, 16384);
    SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_A, 1);
    // Values set on a virtual joystick reach SDL's event queue only through this update, so it
    // must come before the pump.
    SDL_JoystickUpdate();
    pump();
    Input::update(0.016f);
    // 16384 / 32767 is about 0.50002, hence the tolerance.
    EXPECT_NEAR(Input::getAxis("Horizontal"), 0.5f, 1e-3f);
    EXPECT_NEAR(Input::getAxis("Vertical"), 1.0f, 1e-3f);
    EXPECT_TRUE(Input::getKeyDown("2"));

    // The button is still down and the stick still deflected here, so the removal alone must
    // release the key and bring the axis back to zero.
    SDL_JoystickDetachVirtual(device);
    pump();
    Input::update(0.016f);
    EXPECT_EQ(SdlInput::connectedGamepads(), 0);
    EXPECT_TRUE(Input::getKeyUp("2"));
    EXPECT_EQ(Input::getAxis("Horizontal"), 0.0f);
    SdlInput::shutdown();
}

}  // namespace
