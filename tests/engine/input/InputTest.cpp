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

using namespace engine;

namespace {

constexpr float kFrame = 0.1f;  // (s) one test frame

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
    void frames(int n) {
        for (int i = 0; i < n; ++i) Input::update(kFrame);
    }
};

// --- axes ---

struct AxisStep {
    std::vector<const char*> press;  // before the frames
    std::vector<const char*> release;
    int frames;
};
struct AxisCase {
    const char* name;
    std::vector<AxisStep> steps;
    float expected;
    float expectedRaw;
};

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
        Input::reset();
        Input::setBindings(testBindings());
        for (const AxisStep& s : c.steps) {
            for (const char* k : s.press) Input::pressKey(k);
            for (const char* k : s.release) Input::releaseKey(k);
            frames(s.frames);
        }
        EXPECT_NEAR(Input::getAxis("Horizontal"), c.expected, 1e-5f) << c.name;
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
    Time::timeScale = 1.0f;
}

TEST_F(InputTest, ForcedAxisHoldsUntilCleared) {
    Input::pressKey("Right");
    frames(2);
    Input::forceAxis("Horizontal", -0.25f);
    frames(1);
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), -0.25f);
    EXPECT_FLOAT_EQ(Input::getAxisRaw("Horizontal"), -0.25f);
    Input::forceAxis("Mystery", 1.0f);  // any name may be forced
    EXPECT_FLOAT_EQ(Input::getAxis("Mystery"), 1.0f);
    Input::forceAxis("Horizontal", std::nullopt);
    EXPECT_NEAR(Input::getAxis("Horizontal"), 0.9f, 1e-5f);  // the keys kept driving it underneath
}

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
    EXPECT_NEAR(Input::getAxis("Horizontal"), -0.3f, 1e-5f);  // keys win when the stick is idle

    Input::gamepadRemoved(0);  // unplugged with "a" still down
    frames(1);
    EXPECT_TRUE(Input::getKeyUp("2"));
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 0.0f);
}

TEST_F(InputTest, UnknownAxisReadsZeroAndWarnsOnce) {
    LogCapture log;
    EXPECT_EQ(Input::getAxis("Horizonal"), 0.0f);
    EXPECT_EQ(Input::getAxisRaw("Horizonal"), 0.0f);
    EXPECT_EQ(log.count(LogLevel::Warning, "Input: unknown axis \"Horizonal\""), 1);
}

// --- keys ---

struct Edge {
    bool held, down, up;
    bool operator==(const Edge&) const = default;
};
Edge edge(const char* key) { return {Input::getKey(key), Input::getKeyDown(key), Input::getKeyUp(key)}; }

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

TEST_F(InputTest, TapBetweenFramesIsDownOneFrameThenUp) {
    Input::pressKey("Z");
    Input::releaseKey("Z");
    frames(1);
    EXPECT_EQ(edge("Z"), (Edge{true, true, false}));
    frames(1);
    EXPECT_EQ(edge("Z"), (Edge{false, false, true}));
}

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
    frames(1);
    EXPECT_EQ(Input::acceleration(), Vec3(0, 0, -1));
    Input::pressKey("Right");
    frames(3);  // tilt follows at 2 g/s
    const Vec3 tilted = Input::acceleration();
    EXPECT_NEAR(tilted.x, 0.6f, 1e-5f);
    EXPECT_NEAR(glm::length(tilted), 1.0f, 1e-5f);
    EXPECT_EQ(Device::acceleration(), tilted);

    Input::setSensorAcceleration(Vec3(0.1f, -0.2f, -0.97f));
    EXPECT_EQ(Input::acceleration(), Vec3(0.1f, -0.2f, -0.97f));
    Input::setAcceleration(Vec3(1.5f, 0, 0));  // shaken: beyond 1 g
    frames(1);
    EXPECT_EQ(Input::acceleration(), Vec3(1.5f, 0, 0));
    EXPECT_EQ(Device::acceleration(), Vec3(1.5f, 0, 0));
    Input::clearAcceleration();
    Input::setSensorAcceleration(std::nullopt);
    EXPECT_NEAR(Input::acceleration().x, 0.8f, 1e-5f);
}

// --- pointers and focus loss ---

TEST_F(InputTest, PointerEventsReachTheListenerAtUpdateInOrder) {
    std::vector<PointerEvent> seen;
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
}

TEST_F(InputTest, InputSystemKeepsAListenerRegisteredBeforeIt) {
    int seen = 0;
    Input::setPointerListener([&](const PointerEvent&) { ++seen; });
    App app;
    app.addSystem<InputSystem>(testBindings());
    Input::pointerDown(0, {1, 1});
    app.frame(kFrame);
    EXPECT_EQ(seen, 1);
}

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
    EXPECT_EQ(Input::getAxis("Horizontal"), 0.0f);
    EXPECT_EQ(Input::getAxis("Vertical"), 0.0f);
    seen.clear();
    frames(1);
    for (const char* k : {"X", "Right", "2"}) EXPECT_EQ(edge(k), (Edge{false, false, true})) << k;
    EXPECT_EQ(Input::getAxis("Horizontal"), 0.0f);
    EXPECT_EQ(Input::getAxis("Vertical"), 0.0f);
    EXPECT_TRUE(Input::heldPointers().empty());
    ASSERT_EQ(seen.size(), 3u);  // the queued down, then an up for each pointer
    EXPECT_EQ(seen[1].phase, PointerPhase::Up);
    EXPECT_EQ(seen[2].phase, PointerPhase::Up);
    EXPECT_EQ(seen[2].position, Vec2(50, 60));
}

}  // namespace
