/*
 * Checks the input state that the game reads once a frame: axes, key edges, gamepad, tilt, capture
 * and pointers. Events from the keyboard, the gamepad or a script are pushed first, and an update
 * then turns them into values and edges, so nearly every test pushes, runs some frames and reads.
 * Input and Device are shared by the whole process, which is why the fixture resets both before
 * each test. Most tests call the update directly with a fixed step; those about the App go through
 * its frame.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Bindings.h"
#include "engine/input/InputSystem.h"
#include "engine/input/KeyNames.h"

using namespace engine;

namespace {

constexpr float kFrame = 0.1f;  // (s) one test frame

// Starts from empty bindings and not from the shipped file, so the numbers expected below do not
// move when the shipped tuning does.
Bindings testBindings() {
    Bindings b;
    std::string error;
    const bool ok = b.apply(nlohmann::json::parse(R"({
        "axes": {
            "Horizontal": {"positive": ["Right", "D"], "negative": ["Left", "A"],
                           "gravity": 3, "sensitivity": 3, "snap": true, "gamepad": [{"axis": "leftx"}]},
            "Vertical": {"positive": ["Up"], "negative": ["Down"],
                         "gamepad": [{"axis": "righttrigger"}, {"axis": "lefttrigger", "scale": -1}]}
        },
        "gamepad_dead_zone": 0.2,
        "gamepad_buttons": {"a": "2", "start": "Escape"},
        "accelerometer": {"x": {"positive": ["Right"], "negative": ["Left"], "gravity": 2, "sensitivity": 2,
                                "snap": false}}
    })"),
                            error);
    EXPECT_TRUE(ok) << error;
    return b;
}

struct InputTest : ::testing::Test {
    void SetUp() override {
        Input::reset();
        Device::reset();
        Input::setBindings(testBindings());
    }
    // Calls the update directly, without an App, so no time scale comes into it.
    void frames(int n) {
        for (int i = 0; i < n; ++i) Input::update(kFrame);
    }
};

// --- axes ---

struct AxisStep {
    // Within a step the presses go in before the releases, then the frames run. Keys stay down
    // from one step to the next until a step releases them.
    std::vector<const char*> press;  // before the frames
    std::vector<const char*> release;
    int frames;
};
struct AxisCase {
    const char* name;
    std::vector<AxisStep> steps;
    // The first value is the smoothed axis; the raw one is the direction of the keys now held,
    // without the glide.
    float expected;
    float expectedRaw;
};

// At 3 units per second and 0.1 s a frame, each frame moves the axis by 0.3. Release after
// saturation: 1.0 - 2 * 0.3 = 0.4. Reversal: snap drops 1.0 to 0 first, and the same frame then
// moves to -0.3. With both keys held the directions cancel, so there is nothing to snap to and the
// axis glides down from 1.0 to 0.7.
TEST_F(InputTest, HorizontalMovesAtThreeUnitsPerSecond) {
    const AxisCase cases[] = {
        {"one frame held", {{{"Right"}, {}, 1}}, 0.3f, 1.0f},
        {"three frames held", {{{"Right"}, {}, 3}}, 0.9f, 1.0f},
        {"held long saturates at 1", {{{"Right"}, {}, 10}}, 1.0f, 1.0f},
        {"negative direction", {{{"Left"}, {}, 2}}, -0.6f, -1.0f},
        {"either bound key", {{{"A"}, {}, 2}}, -0.6f, -1.0f},
        {"release falls back at 3/s", {{{"Right"}, {}, 10}, {{}, {"Right"}, 2}}, 0.4f, 0.0f},
        {"release reaches 0 and stays", {{{"Right"}, {}, 2}, {{}, {"Right"}, 5}}, 0.0f, 0.0f},
        {"reversal snaps through 0", {{{"Right"}, {}, 10}, {{"Left"}, {"Right"}, 1}}, -0.3f, -1.0f},
        {"reversal from negative", {{{"Left"}, {}, 2}, {{"Right"}, {"Left"}, 2}}, 0.6f, 1.0f},
        {"both keys glide to 0", {{{"Right"}, {}, 10}, {{"Left"}, {}, 1}}, 0.7f, 0.0f},
    };
    for (const AxisCase& c : cases) {
        // Keys pressed by the case before would still be held, so every case starts afresh.
        Input::reset();
        Input::setBindings(testBindings());
        for (const AxisStep& s : c.steps) {
            for (const char* k : s.press) Input::pressKey(k);
            for (const char* k : s.release) Input::releaseKey(k);
            frames(s.frames);
        }
        EXPECT_NEAR(Input::getAxis("Horizontal"), c.expected, 1e-5f) << c.name;
        // Keys alone give exactly -1, 0 or 1 here, so no tolerance is needed.
        EXPECT_EQ(Input::getAxisRaw("Horizontal"), c.expectedRaw) << c.name;
    }
}

TEST_F(InputTest, AxesRunOnUnscaledTimeInSlowMotion) {
    App app;
    app.addSystem<InputSystem>(testBindings());
    Time::timeScale = 0.1f;
    Input::pressKey("Right");
    app.frame(kFrame);
    EXPECT_NEAR(Input::getAxis("Horizontal"), 0.3f, 1e-5f);
    Time::timeScale = 0.0f;  // paused: still moves
    app.frame(kFrame);
    EXPECT_NEAR(Input::getAxis("Horizontal"), 0.6f, 1e-5f);
    // The scale is global, so it is put back for the tests that follow.
    Time::timeScale = 1.0f;
}

TEST_F(InputTest, ForcedAxisHoldsUntilCleared) {
    Input::pressKey("Right");
    frames(2);
    Input::forceAxis("Horizontal", -0.25f);
    frames(1);
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), -0.25f);
    EXPECT_FLOAT_EQ(Input::getAxisRaw("Horizontal"), -0.25f);
    // Reads back at once, without a frame in between and without a binding of that name.
    Input::forceAxis("Mystery", 1.0f);  // any name may be forced
    EXPECT_FLOAT_EQ(Input::getAxis("Mystery"), 1.0f);
    Input::forceAxis("Horizontal", std::nullopt);
    // Two frames before the force and one during it: 3 * 0.3 = 0.9.
    EXPECT_NEAR(Input::getAxis("Horizontal"), 0.9f, 1e-5f);  // the keys kept driving it underneath
}

// The dead zone is 0.2 and only cuts off: 0.7 comes through as 0.7 and is not stretched to fill
// the range. Vertical adds up its two triggers with their scales, 1.0 * 1 + 0.25 * -1 = 0.75. The
// button "a" is bound to "2", so it shows up as that key.
TEST_F(InputTest, GamepadDrivesAxesAndKeys) {
    Input::gamepadAxis(0, "leftx", 0.7f);
    Input::gamepadAxis(0, "righttrigger", 1.0f);
    Input::gamepadAxis(0, "lefttrigger", 0.25f);
    Input::gamepadButton(0, "a", true);
    frames(1);
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0.7f);
    EXPECT_FLOAT_EQ(Input::getAxisRaw("Horizontal"), 0.7f);
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 0.75f);
    EXPECT_TRUE(Input::getKeyDown("2"));

    Input::gamepadAxis(0, "leftx", 0.15f);  // inside the dead zone
    Input::pressKey("Left");
    frames(1);
    // One frame of Left from zero: nothing of the stick's earlier 0.7 is left in the value.
    EXPECT_NEAR(Input::getAxis("Horizontal"), -0.3f, 1e-5f);  // keys win when the stick is idle

    // No button-up event comes from a pad that is gone, so the removal itself has to let go of the
    // keys and axes it held.
    Input::gamepadRemoved(0);  // unplugged with "a" still down
    frames(1);
    EXPECT_TRUE(Input::getKeyUp("2"));
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 0.0f);
}

// Both getters meet the unknown name, yet a single warning is logged; a read in every frame would
// otherwise flood the log.
TEST_F(InputTest, UnknownAxisReadsZeroAndWarnsOnce) {
    LogCapture log;
    EXPECT_EQ(Input::getAxis("Horizonal"), 0.0f);
    EXPECT_EQ(Input::getAxisRaw("Horizonal"), 0.0f);
    EXPECT_EQ(log.count(LogLevel::Warning, "Input: unknown axis \"Horizonal\""), 1);
}

// --- keys ---

struct Edge {
    // The defaulted comparison lets a test check all three flags in one EXPECT_EQ.
    bool held, down, up;
    bool operator==(const Edge&) const = default;
};
// Read by name; the reads by index must agree with them.
Edge edge(const char* key) {
    // Has to be called after an update, since down and up describe the latest frame only.
    const Edge e{Input::getKey(key), Input::getKeyDown(key), Input::getKeyUp(key)};
    EXPECT_EQ(Input::getKey(keys::index(key)), e.held) << key;
    EXPECT_EQ(Input::getKeyDown(keys::index(key)), e.down) << key;
    return e;
}

TEST_F(InputTest, KeyEdgesAcrossFrames) {
    Input::pressKey("F");
    frames(1);
    EXPECT_EQ(edge("F"), (Edge{true, true, false}));
    frames(1);
    EXPECT_EQ(edge("F"), (Edge{true, false, false}));
    Input::releaseKey("F");
    frames(1);
    EXPECT_EQ(edge("F"), (Edge{false, false, true}));
    frames(1);
    EXPECT_EQ(edge("F"), (Edge{false, false, false}));
}

// The release is held back for one frame. If both events took effect in the same update, the key
// would end that update not held, and a quick tap between two frames would be lost to the game.
TEST_F(InputTest, TapBetweenFramesIsDownOneFrameThenUp) {
    Input::pressKey("Z");
    Input::releaseKey("Z");
    frames(1);
    EXPECT_EQ(edge("Z"), (Edge{true, true, false}));
    frames(1);
    EXPECT_EQ(edge("Z"), (Edge{false, false, true}));
}

// Each source holds a key on its own, and the up edge comes only when the last one lets go. "2" is
// held by the pad and the keyboard, so the keyboard's release changes nothing that can be seen. A
// pressKey without a source counts as the script.
TEST_F(InputTest, KeyStaysHeldWhileAnySourceHoldsIt) {
    Input::pressKey("Space", KeySource::Keyboard);
    Input::gamepadButton(0, "a", true);
    Input::pressKey("2", KeySource::Keyboard);
    frames(1);
    Input::releaseKey("2", KeySource::Keyboard);  // the gamepad still holds "2"
    Input::pressKey("Space");                     // the script joins the keyboard on Space
    Input::releaseKey("Space", KeySource::Keyboard);
    frames(1);
    EXPECT_EQ(edge("2"), (Edge{true, false, false}));
    EXPECT_EQ(edge("Space"), (Edge{true, false, false}));
    Input::gamepadButton(0, "a", false);
    frames(1);
    EXPECT_EQ(edge("2"), (Edge{false, false, true}));
}

TEST_F(InputTest, KeyNamesIgnoreCaseAndUnknownNamesAreRefused) {
    Input::pressKey("rightshift");
    frames(1);
    EXPECT_TRUE(Input::getKey("RightShift"));
    LogCapture log;
    EXPECT_FALSE(Input::pressKey("Rigth"));
    EXPECT_FALSE(Input::getKey("Rigth"));
    EXPECT_FALSE(Input::getKeyDown("Rigth"));
    EXPECT_EQ(log.count(LogLevel::Warning, "Input: unknown key \"Rigth\""), 1);
    // The valid indices are 0 to count() - 1, so these two are the nearest ones outside at either
    // end.
    for (int outside : {-1, keys::count()}) {
        EXPECT_FALSE(Input::getKey(outside));
        EXPECT_FALSE(Input::getKeyDown(outside));
    }
}

TEST_F(InputTest, EscapeIsTheBackKey) {
    Input::pressKey("Escape");
    frames(1);
    EXPECT_TRUE(Input::backKey());
    EXPECT_TRUE(Input::backKeyDown());
    frames(1);
    EXPECT_TRUE(Input::backKey());
    EXPECT_FALSE(Input::backKeyDown());
}

// --- accelerometer ---

TEST_F(InputTest, AccelerometerEmulatedForcedOrFromSensor) {
    // With no key, sensor or script the device lies at rest, with 1 g along negative z.
    frames(1);
    EXPECT_EQ(Input::acceleration(), Vec3(0, 0, -1));
    Input::pressKey("Right");
    frames(3);  // tilt follows at 2 g/s
    const Vec3 tilted = Input::acceleration();
    // Three frames of 0.1 s at 2 g/s give 0.6. The vector as a whole keeps a length of 1 g, so the
    // other axes shrink as x grows.
    EXPECT_NEAR(tilted.x, 0.6f, 1e-5f);
    EXPECT_NEAR(glm::length(tilted), 1.0f, 1e-5f);
    EXPECT_EQ(Device::acceleration(), tilted);

    // A sensor reading takes the place of the emulated tilt at once, without waiting for a frame;
    // a value set by a script goes before both.
    Input::setSensorAcceleration(Vec3(0.1f, -0.2f, -0.97f));
    EXPECT_EQ(Input::acceleration(), Vec3(0.1f, -0.2f, -0.97f));
    Input::setAcceleration(Vec3(1.5f, 0, 0));  // shaken: beyond 1 g
    frames(1);
    EXPECT_EQ(Input::acceleration(), Vec3(1.5f, 0, 0));
    EXPECT_EQ(Device::acceleration(), Vec3(1.5f, 0, 0));
    Input::clearAcceleration();
    Input::setSensorAcceleration(std::nullopt);
    // The emulation went on underneath: Right was still held during the one frame that ran with
    // the forced value, so x went from 0.6 to 0.8.
    EXPECT_NEAR(Input::acceleration().x, 0.8f, 1e-5f);
}

// Every reading, whichever device gives it, goes through the player's tilt settings.
TEST_F(InputTest, TiltSettingsScaleAndTurnEveryReading) {
    struct Case {
        TiltSettings tilt;
        Vec3 expect;
    };
    // The sensitivity scales x and y but leaves z alone, and the flag flips the sign of x only.
    // For 0.5 with the flag set, x is 0.3 * 0.5 * -1 = -0.15 and y is -0.2 * 0.5 = -0.1. The
    // result is not brought back to 1 g.
    const Case cases[] = {
        {{1.0f, false}, {0.3f, -0.2f, -0.93f}},
        {{2.0f, false}, {0.6f, -0.4f, -0.93f}},
        {{0.5f, true}, {-0.15f, -0.1f, -0.93f}},
        {{9.0f, false}, {0.6f, -0.4f, -0.93f}},  // clamped to the largest sensitivity, 2
    };
    for (const Case& c : cases) {
        Input::setTilt(c.tilt);
        for (bool sensor : {true, false}) {
            if (sensor) Input::setSensorAcceleration(Vec3(0.3f, -0.2f, -0.93f));
            else Input::setAcceleration(Vec3(0.3f, -0.2f, -0.93f));
            frames(1);
            const Vec3 g = Input::acceleration();
            EXPECT_NEAR(g.x, c.expect.x, 1e-6f) << c.tilt.sensitivity << (sensor ? " sensor" : " forced");
            EXPECT_NEAR(g.y, c.expect.y, 1e-6f);
            EXPECT_NEAR(g.z, c.expect.z, 1e-6f);
            // A forced value would hide the sensor reading in the next case.
            Input::clearAcceleration();
        }
    }
    // With the sensor and the forced value both gone, the keys drive the tilt again: 0.6 after
    // three frames, then turned to -0.6.
    Input::setSensorAcceleration(std::nullopt);
    Input::setTilt({1.0f, true});
    Input::pressKey("Right");
    frames(3);
    EXPECT_NEAR(Input::acceleration().x, -0.6f, 1e-5f) << "the emulated tilt turns too";
}

// --- keyboard keys behind the keys the game reads ---

struct RemapTest : InputTest {
    // Applies the key entries on top of the test bindings, so the axes and gamepad buttons keep
    // working as in the other tests. "2" sits behind G and H, while F is explicitly bound to
    // itself.
    void SetUp() override {
        InputTest::SetUp();
        Bindings b = testBindings();
        std::string error;
        ASSERT_TRUE(b.apply(nlohmann::json::parse(R"({"keys": {"2": ["G", "H"], "F": ["F"]}})"), error)) << error;
        Input::setBindings(b);
    }
};

TEST_F(RemapTest, KeyboardKeysHoldWhatTheyAreBoundTo) {
    Input::pressKey("G", KeySource::Keyboard);
    frames(1);
    EXPECT_TRUE(Input::getKeyDown("2"));
    EXPECT_TRUE(Input::getKey("G")) << "a key without an entry still holds itself";
    Input::pressKey("H", KeySource::Keyboard);
    // H takes over from G between the same two frames. "2" is held without a gap, so the game must
    // see no second down edge.
    Input::releaseKey("G", KeySource::Keyboard);
    frames(1);
    EXPECT_TRUE(Input::getKey("2")) << "held while any of its keyboard keys is";
    EXPECT_FALSE(Input::getKeyDown("2"));
    Input::releaseKey("H", KeySource::Keyboard);
    frames(1);
    EXPECT_FALSE(Input::getKey("2"));

    Input::pressKey("2");  // scripts press keyboard keys too
    frames(1);
    EXPECT_FALSE(Input::getKey("2")) << "the 2 key was moved away from full throttle";
    Input::releaseKey("2");

    Input::pressKey("G", KeySource::Keyboard);
    frames(1);
    // What a held keyboard key stands for is worked out from the current bindings and not
    // remembered from the press. Otherwise "2" would stay down until G was released.
    Input::setBindings(testBindings());  // rebound while G is down
    frames(1);
    EXPECT_FALSE(Input::getKey("2")) << "G no longer holds 2";
    EXPECT_TRUE(Input::getKey("G"));
    Input::pressKey("2", KeySource::Keyboard);
    frames(1);
    EXPECT_TRUE(Input::getKey("2"));
}

// While a capture runs the game sees no input at all, by name or by index, though the real state
// is still tracked underneath. That is why "2" and the axis read as held as soon as the capture
// ends, without another event.
TEST_F(RemapTest, CaptureTakesTheNextPressAndNothingElseSeesIt) {
    Input::pressKey("Return", KeySource::Keyboard);  // the press that opens the capture
    frames(1);
    Input::beginCapture();
    EXPECT_FALSE(Input::captured()) << "the key of the frame the capture began in is not it";
    EXPECT_FALSE(Input::getKeyDown("Return"));
    frames(1);
    EXPECT_FALSE(Input::captured());
    Input::pressKey("G", KeySource::Keyboard);
    Input::gamepadAxis(0, "leftx", 1.0f);
    frames(1);
    ASSERT_TRUE(Input::captured());
    EXPECT_EQ(keys::name(Input::captured()->key), "G") << "the keyboard key, before its bindings";
    EXPECT_FALSE(Input::getKey("2") || Input::getKeyDown("G") || Input::anyKey());
    EXPECT_FALSE(Input::getKey(keys::index("2")) || Input::getKeyDown(keys::index("G")));
    EXPECT_EQ(Input::getAxis("Horizontal"), 0.0f);
    Input::endCapture();
    // Only the down edge is swallowed. G is still physically held, so the "2" behind it reads as
    // held.
    EXPECT_FALSE(Input::getKeyDown("G")) << "the key that ended the capture does not act too";
    EXPECT_TRUE(Input::getKey("2"));
    EXPECT_EQ(Input::getAxis("Horizontal"), 1.0f);

    // G is still down from before. A capture wants a new press, so the held key does not end it
    // and the pad's button does.
    Input::beginCapture();
    Input::gamepadButton(0, "y", true);
    frames(1);
    ASSERT_TRUE(Input::captured());
    // A captured pad button has no keyboard key, which -1 marks; its name is in button instead.
    EXPECT_EQ(Input::captured()->key, -1);
    EXPECT_EQ(Input::captured()->button, "y");
    Input::endCapture();
    EXPECT_FALSE(Input::getGamepadButtonDown("y"));
    EXPECT_FALSE(Input::captured()) << "nothing once the capture is over";
}

// --- pointers and focus loss ---

TEST_F(InputTest, PointerEventsReachTheListenerAtUpdateInOrder) {
    std::vector<PointerEvent> seen;
    // Events are queued as they arrive and handed over inside the update. Until then the listener
    // has heard nothing and no pointer counts as held.
    Input::setPointerListener([&](const PointerEvent& e) { seen.push_back(e); });
    Input::pointerDown(0, {10, 20});
    Input::pointerDown(1, {600, 100});
    Input::pointerMove(1, {610, 110});
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(Input::pointerHeld(0));
    frames(1);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].phase, PointerPhase::Move);
    EXPECT_EQ(seen[2].id, 1);
    EXPECT_EQ(seen[2].position, Vec2(610, 110));
    EXPECT_EQ(Input::heldPointers(), (std::vector<int>{0, 1}));
    Input::pointerUp(0, {12, 22});
    frames(1);
    EXPECT_EQ(Input::heldPointers(), (std::vector<int>{1}));
    // An event pushed while the listener is being told waits for the next update.
    Input::setPointerListener([&](const PointerEvent& e) {
        seen.push_back(e);
        if (e.phase == PointerPhase::Up) Input::pointerDown(2, {5, 5});
    });
    // Pointer 1 goes up, and the listener answers by pushing pointer 2 down. The first update
    // delivers the Up alone and leaves no pointer held; the second delivers the Down.
    seen.clear();
    Input::pointerUp(1, {610, 110});
    frames(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(Input::heldPointers(), (std::vector<int>{}));
    frames(1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].id, 2);
    EXPECT_EQ(Input::heldPointers(), (std::vector<int>{2}));
}

// Adding the system after a listener is set must not replace that listener, so the order in which
// a game sets them up does not matter here.
TEST_F(InputTest, InputSystemKeepsAListenerRegisteredBeforeIt) {
    int seen = 0;
    Input::setPointerListener([&](const PointerEvent&) { ++seen; });
    App app;
    app.addSystem<InputSystem>(testBindings());
    Input::pointerDown(0, {1, 1});
    app.frame(kFrame);
    EXPECT_EQ(seen, 1);
}

// Holds something through every route, keyboard, script, pad button, trigger, forced axis and
// pointer, then drops it all at once, as when the window loses focus.
TEST_F(InputTest, ReleaseAllLetsGoOfEverything) {
    std::vector<PointerEvent> seen;
    Input::setPointerListener([&](const PointerEvent& e) { seen.push_back(e); });
    Input::pressKey("X", KeySource::Keyboard);
    Input::pressKey("Right");
    Input::gamepadButton(0, "a", true);
    Input::gamepadAxis(0, "righttrigger", 1.0f);
    Input::forceAxis("Vertical", 0.5f);
    Input::pointerDown(0, {5, 5});
    frames(3);
    Input::pointerDown(2, {50, 60});  // still queued when focus goes
    Input::releaseAll();
    // The axes read zero at once, before any update, and line up with the reads after the next
    // one: neither glides down from its old value.
    EXPECT_EQ(Input::getAxis("Horizontal"), 0.0f);
    EXPECT_EQ(Input::getAxis("Vertical"), 0.0f);
    // Forgets the earlier events, so that the count below covers only what the release causes.
    seen.clear();
    frames(1);
    // One key from each source: X from the keyboard, Right from the script and "2" through the
    // pad. Each gets a proper up edge, so code waiting for a release is not left hanging.
    for (const char* k : {"X", "Right", "2"}) EXPECT_EQ(edge(k), (Edge{false, false, true})) << k;
    EXPECT_EQ(Input::getAxis("Horizontal"), 0.0f);
    EXPECT_EQ(Input::getAxis("Vertical"), 0.0f);
    EXPECT_TRUE(Input::heldPointers().empty());
    ASSERT_EQ(seen.size(), 3u);  // the queued down, then an up for each pointer
    EXPECT_EQ(seen[1].phase, PointerPhase::Up);
    EXPECT_EQ(seen[2].phase, PointerPhase::Up);
    // The up comes at the pointer's last known position, here the one from the down that was still
    // queued.
    EXPECT_EQ(seen[2].position, Vec2(50, 60));
}

}  // namespace
