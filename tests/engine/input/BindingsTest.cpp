#include "engine/input/Bindings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/input/KeyNames.h"
#include "tests/support/TempDataDir.h"

using namespace engine;
using testing::AllOf;
using testing::AnyOf;
using testing::EndsWith;
using testing::StartsWith;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> names(const std::vector<int>& keyList) {
    std::vector<std::string> out;
    for (int k : keyList) out.push_back(keys::name(k));
    return out;
}

const GamepadButtonBinding* button(const Bindings& b, std::string_view name) {
    for (const auto& g : b.gamepadButtons)
        if (g.button == name) return &g;
    return nullptr;
}

struct BindingsTest : ::testing::Test {
    fs::path dir;
    fs::path defaults = contentPath("input/bindings.json");
    void SetUp() override {
        dir = fs::temp_directory_path() / ("motostunt-bindings-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path write(const std::string& text) {
        const fs::path p = dir / "bindings.json";
        std::ofstream(p) << text;
        return p;
    }
};

TEST_F(BindingsTest, ShippedDefaultsLoadCleanly) {
    LogCapture log;
    const Bindings b = Bindings::load(defaults, dir / "absent.json");
    EXPECT_TRUE(log.lines().empty()) << log.lines()[0].text;
    const AxisBinding* h = b.axis("Horizontal");
    const AxisBinding* v = b.axis("Vertical");
    ASSERT_TRUE(h && v);
    EXPECT_EQ(names(h->positive), (std::vector<std::string>{"Right", "D"}));
    EXPECT_EQ(names(h->negative), (std::vector<std::string>{"Left", "A"}));
    EXPECT_EQ(names(v->positive), (std::vector<std::string>{"Up", "W"}));
    EXPECT_EQ(names(v->negative), (std::vector<std::string>{"Down", "S"}));
    EXPECT_FLOAT_EQ(h->sensitivity, 3.0f);
    EXPECT_FLOAT_EQ(h->gravity, 3.0f);
    ASSERT_EQ(h->gamepad.size(), 1u);
    EXPECT_EQ(h->gamepad[0].axis, "leftx");
    ASSERT_EQ(v->gamepad.size(), 2u);  // right trigger minus left trigger
    EXPECT_EQ(v->gamepad[1].axis, "lefttrigger");
    EXPECT_FLOAT_EQ(v->gamepad[1].scale, -1.0f);
    ASSERT_TRUE(button(b, "start"));
    EXPECT_EQ(keys::name(button(b, "start")->key), "Escape");
    EXPECT_FALSE(b.tiltX.positive.empty());
}

TEST_F(BindingsTest, PlayerFileOverridesEntryByEntry) {
    const fs::path player = write(R"({
        "axes": {"Horizontal": {"positive": ["L"], "sensitivity": 6},
                 "Throttle": {"positive": ["Space"]}},
        "gamepad_buttons": {"start": null, "b": "Return"}
    })");
    LogCapture log;
    const Bindings b = Bindings::load(defaults, player);
    EXPECT_TRUE(log.lines().empty());
    const AxisBinding* h = b.axis("Horizontal");
    ASSERT_TRUE(h);
    EXPECT_EQ(names(h->positive), (std::vector<std::string>{"L"}));
    EXPECT_EQ(names(h->negative), (std::vector<std::string>{"Left", "A"}));  // untouched fields stay
    EXPECT_FLOAT_EQ(h->sensitivity, 6.0f);
    EXPECT_FLOAT_EQ(h->gravity, 3.0f);
    ASSERT_TRUE(b.axis("Throttle"));
    ASSERT_TRUE(b.axis("Vertical"));
    EXPECT_EQ(button(b, "start"), nullptr);
    EXPECT_EQ(keys::name(button(b, "b")->key), "Return");
    EXPECT_TRUE(button(b, "a"));
}

TEST_F(BindingsTest, MalformedPlayerFileWarnsWithPlaceAndKeepsDefaults) {
    struct Case {
        std::string text;
        std::string place;
    };
    const Case cases[] = {
        {"{\n  \"axes\": {\n    \"Horizontal\": {\"positive\": [\"Right\",]}\n  }\n}",
         "invalid JSON at line 3, column 41: syntax error"},
        {"", "invalid JSON at line 1, column 1: syntax error"},
        // Hostile files: a number no double holds, nesting that would recurse without end, a
        // value that would be infinite as a float.
        {R"({"gamepad_dead_zone": 1e99999})", "invalid JSON at line 1, column 29: number overflow parsing '1e99999'"},
        {"{\"axes\": " + std::string(5000, '['), "/axes/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0: nesting deeper than 16 levels"},
        {R"({"axes": {"Horizontal": {"gravity": 1e300}}})", "axes.Horizontal.gravity: 1e+300 is outside 0 .. 1000000"},
        {R"({"axes": {"Horizontal": {"positive": ["Right", "Rigth"]}}})",
         "axes.Horizontal.positive[1]: unknown key \"Rigth\""},
        {R"({"axes": {"Horizontal": {"sensitivty": 3}}})", "axes.Horizontal.sensitivty: unknown field"},
        {R"({"axes": {"Horizontal": {"gravity": "fast"}}})", "axes.Horizontal.gravity: expected a number"},
        {R"({"axes": {"Horizontal": {"gravity": -1}}})", "axes.Horizontal.gravity: -1 is outside 0 .. 1000000"},
        {R"({"axes": {"Horizontal": {"snap": 1}}})", "axes.Horizontal.snap: expected true or false"},
        {R"({"axes": {"Vertical": {"gamepad": [{"axis": "lefttriger"}]}}})",
         "axes.Vertical.gamepad[0].axis: unknown gamepad axis \"lefttriger\""},
        {R"({"gamepad_buttons": {"select": "Escape"}})", "gamepad_buttons.select: unknown gamepad button \"select\""},
        {R"({"gamepad_buttons": {"a": 2}})", "gamepad_buttons.a: expected a key name or null"},
        {R"({"axis": {}})", "axis: unknown section"},
        {R"(["Horizontal"])", "(top): expected an object"},
        {R"({"accelerometer": {"z": {}}})", "accelerometer.z: unknown field"},
    };
    const Bindings expected = Bindings::load(defaults, {});
    for (const Case& c : cases) {
        const fs::path player = write(c.text);
        LogCapture log;
        const Bindings b = Bindings::load(defaults, player);
        ASSERT_EQ(log.lines().size(), 1u) << c.text;
        EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
        // Parser messages go on after the place; what matters is where and why.
        EXPECT_THAT(log.lines()[0].text,
                    AllOf(StartsWith(fmt::format("bindings file {}: {}", player.string(), c.place)),
                          AnyOf(EndsWith("; using the default bindings"), EndsWith("; that entry keeps its default"))));
        // Nothing of a half-applied file leaks in.
        EXPECT_EQ(names(b.axis("Horizontal")->positive), names(expected.axis("Horizontal")->positive)) << c.text;
        EXPECT_FLOAT_EQ(b.axis("Horizontal")->gravity, expected.axis("Horizontal")->gravity);
        EXPECT_EQ(b.gamepadButtons.size(), expected.gamepadButtons.size());
    }
}

TEST_F(BindingsTest, ABrokenEntryKeepsItsDefaultAndTheRestApplies) {
    const fs::path player =
        write(R"({"axes": {"Horizontal": {"positive": ["Rigth"]}, "Vertical": {"positive": ["Space"]}},
                                      "gamepad_buttons": {"a": "Return", "select": "Escape"}})");
    LogCapture log;
    const Bindings b = Bindings::load(defaults, player);
    EXPECT_EQ(names(b.axis("Horizontal")->positive), (std::vector<std::string>{"Right", "D"})) << "broken: the default";
    EXPECT_EQ(names(b.axis("Vertical")->positive), (std::vector<std::string>{"Space"})) << "the good entry next to it";
    ASSERT_NE(button(b, "a"), nullptr);
    EXPECT_EQ(keys::name(button(b, "a")->key), "Return");
    int warnings = 0;
    const std::string tail = "; that entry keeps its default";
    for (const LogLine& l : log.lines())
        warnings += l.level == LogLevel::Warning && l.text.size() >= tail.size() && l.text.ends_with(tail);
    EXPECT_EQ(warnings, 2) << "one per broken entry";
}

TEST_F(BindingsTest, AKeyBoundToTwoDirectionsIsReported) {
    const fs::path player = write(R"({"axes": {"Vertical": {"positive": ["Up", "D"]}}})");
    LogCapture log;
    Bindings::load(defaults, player);
    EXPECT_EQ(log.count(LogLevel::Warning, "bindings: key \"D\" is bound to both Horizontal + and Vertical +"), 1);
    LogCapture clean;
    Bindings::load(defaults, {});
    EXPECT_TRUE(clean.lines().empty()) << "the shipped defaults share keys only with the tilt emulation";
}

TEST_F(BindingsTest, MissingDefaultsFileIsNamed) {
    LogCapture log;
    const Bindings b = Bindings::load(dir / "nowhere.json", {});
    EXPECT_TRUE(b.axes.empty());
    EXPECT_EQ(log.count(LogLevel::Warning,
                        fmt::format("bindings file {}: not found; no input bindings", (dir / "nowhere.json").string())),
              1);
}

TEST_F(BindingsTest, PlayersFileIsFoundInTheDataFolder) {
    testsupport::TempDataDir data;
    EXPECT_EQ(playerBindingsPath(), data.file("bindings.json"));
    data.put("bindings.json", R"({"axes": {"Vertical": {"positive": ["Space"]}}})");
    const Bindings b = Bindings::loadDefault();
    EXPECT_EQ(names(b.axis("Vertical")->positive), (std::vector<std::string>{"Space"}));
    EXPECT_EQ(names(b.axis("Horizontal")->positive), (std::vector<std::string>{"Right", "D"}));
}

}  // namespace
