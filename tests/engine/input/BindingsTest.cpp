/*
 * Checks how key, axis and gamepad bindings are loaded, merged, repaired and saved. Most tests
 * write a small player file, load it over the shipped defaults and compare the merged result with
 * key names, while a log capture shows which warnings the load gave. The merge works entry by
 * entry, so a bad or conflicting entry falls back to its default and the rest of the file still
 * applies. The tests of saving and of the default paths work in a temporary data folder instead,
 * because those calls find the player file by themselves.
 */
#include "engine/input/Bindings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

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

// Keeps the order of the list, so comparing the result also checks the order of the keys and not
// just which ones are there.
std::vector<std::string> names(const std::vector<int>& keyList) {
    std::vector<std::string> out;
    for (int k : keyList) out.push_back(keys::name(k));
    return out;
}

// Gives a pointer into b.gamepadButtons, or null when the button is not bound. It holds only while
// b lives and that vector is not changed.
const GamepadButtonBinding* button(const Bindings& b, std::string_view name) {
    for (const auto& g : b.gamepadButtons)
        if (g.button == name) return &g;
    return nullptr;
}

// The folder name carries the process id, so test processes running side by side do not delete
// each other's files. It is cleared before the test as well as after, in case an aborted run with
// the same id left something there.
struct BindingsTest : ::testing::Test {
    fs::path dir;
    fs::path defaults = contentPath("input/bindings.json");
    void SetUp() override {
        dir = fs::temp_directory_path() / ("motostunt-bindings-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Each call overwrites the same bindings.json, so only the latest text is on disk. The stream
    // is a temporary that closes at the end of its statement, which puts the text in the file
    // before the path is handed to a loader.
    fs::path write(const std::string& text) {
        const fs::path p = dir / "bindings.json";
        std::ofstream(p) << text;
        return p;
    }
};

TEST_F(BindingsTest, ShippedDefaultsLoadCleanly) {
    LogCapture log;
    // The player file named here is never created: a player without one gets the defaults and no
    // warning.
    const Bindings b = Bindings::load(defaults, dir / "absent.json");
    // The streamed text is evaluated only when the check fails, so lines()[0] is not touched on an
    // empty log.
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
    // Back and Start are the phone's back key; a full restart is X (restart) with the d-pad's left.
    for (const auto& [pad, key] : std::vector<std::pair<std::string, std::string>>{
             {"start", "Escape"}, {"back", "Escape"}, {"x", "R"}, {"dpleft", "RightShift"}}) {
        // ASSERT rather than EXPECT, since the next line dereferences the pointer.
        ASSERT_TRUE(button(b, pad)) << pad;
        EXPECT_EQ(keys::name(button(b, pad)->key), key) << pad;
    }
    EXPECT_FALSE(b.tiltX.positive.empty());
}

TEST_F(BindingsTest, PlayerFileOverridesEntryByEntry) {
    // Touches one shipped axis, adds a new one, unbinds a button with null and binds another.
    // Whatever is not named here, such as the Vertical axis and the "a" button, has to come
    // through from the defaults.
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
    // A key list in the player file replaces the default list as a whole: the result is L alone,
    // not Right, D and L.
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
    // The place is what follows the file name in the warning: a line and column when the text does
    // not parse, a path to the entry when it parses but does not fit.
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
    // An empty player path loads the defaults alone, the yardstick for every case below.
    const Bindings expected = Bindings::load(defaults, {});
    for (const Case& c : cases) {
        const fs::path player = write(c.text);
        LogCapture log;
        const Bindings b = Bindings::load(defaults, player);
        // One fault gives one warning, not a trail of follow-up errors. It is an ASSERT because
        // the checks below read lines()[0].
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
    // Two entries are broken, the misspelt key on Horizontal and the unknown button "select", and
    // each sits next to a good one in the same section.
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
    // Each matching line adds 1 through the bool. The tail tells a warning about a single entry
    // from one that rejects the whole file.
    for (const LogLine& l : log.lines())
        warnings += l.level == LogLevel::Warning && l.text.size() >= tail.size() && l.text.ends_with(tail);
    EXPECT_EQ(warnings, 2) << "one per broken entry";
}

// A key the player binds to two actions: a warning, and each action of the player's making in the
// conflict works with its default keys again (the shipped keys never conflict with each other).
struct ConflictCase {
    // Shown through SCOPED_TRACE, so a failure says which case it came from.
    const char* name;
    const char* file;
    std::vector<std::pair<std::string, std::vector<std::string>>> expect;  // action -> keyboard keys
    // Substrings of the log lines in the order they appear. An empty list means that the file has
    // no conflict, which the test also uses to predict what an unresolved load reports.
    std::vector<std::string> warnings;
};

// Reads an action the way the conflict warnings spell it. "Vertical +" loses its last two
// characters to give the axis "Vertical", and the final sign picks the positive or the negative
// list. Any other text is taken as the name of a key the game reads, and the result is the
// keyboard keys behind it. An axis that does not exist gives an empty list.
std::vector<std::string> actionKeys(const Bindings& b, const std::string& action) {
    if (action.ends_with(" +") || action.ends_with(" -")) {
        const AxisBinding* a = b.axis(action.substr(0, action.size() - 2));
        return a ? names(action.back() == '+' ? a->positive : a->negative) : std::vector<std::string>{};
    }
    return names(b.keyboardKeysOf(keys::index(action)));
}

TEST_F(BindingsTest, AKeyBoundTwiceWarnsAndTheBrokenActionsKeepTheirDefaults) {
    // The fourth case needs a second pass. 2 and F both want G, so both go back to their defaults;
    // the default of 2 is the key 2, which V has taken meanwhile, so V goes back as well. That is
    // why two warnings are expected, in that order. In the last case 2 really moves to G, which
    // leaves the key 2 free for Vertical.
    const std::vector<ConflictCase> cases{
        {"axis direction onto another axis's key",
         R"({"axes": {"Vertical": {"positive": ["Up", "D"]}}})",
         {{"Vertical +", {"Up", "W"}}, {"Horizontal +", {"Right", "D"}}},
         {"bindings: key \"D\" is bound to both Horizontal + and Vertical +; Vertical + keeps its default"}},
        {"key action onto another's default key",
         R"({"keys": {"2": ["F"]}})",
         {{"2", {"2"}}, {"F", {"F"}}},
         {"bindings: key \"F\" is bound to both 2 and F; 2 keeps its default"}},
        {"two of the player's actions on one key: both go back",
         R"({"keys": {"2": ["G"], "F": ["G"]}})",
         {{"2", {"2"}}, {"F", {"F"}}},
         {"bindings: key \"G\" is bound to both 2 and F; 2 and F keep their defaults"}},
        {"going back frees a key another entry took: that one goes back too",
         R"({"keys": {"2": ["G"], "F": ["G"], "V": ["2"]}})",
         {{"2", {"2"}}, {"F", {"F"}}, {"V", {"V"}}},
         {"is bound to both 2 and F", "is bound to both 2 and V"}},
        {"a key moved away first is free to take",
         R"({"keys": {"2": ["G"]}, "axes": {"Vertical": {"positive": ["2"]}}})",
         {{"2", {"G"}}, {"Vertical +", {"2"}}},
         {}},
    };
    for (const ConflictCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const Bindings b = Bindings::load(defaults, write(c.file));
        for (const auto& [action, want] : c.expect) EXPECT_EQ(actionKeys(b, action), want) << action;
        // Putting defaults back may itself cause a clash, so the resolved set is checked as a
        // whole.
        EXPECT_TRUE(b.conflicts().empty());
        ASSERT_EQ(log.lines().size(), c.warnings.size());
        for (size_t i = 0; i < c.warnings.size(); ++i)
            EXPECT_THAT(log.lines()[i].text, testing::HasSubstr(c.warnings[i]));
        // Loads the same file again with its conflicts left in. This comes after the log checks,
        // so nothing it logs can upset the warning count.
        const Bindings chosen = Bindings::load(defaults, write(c.file), /*resolve=*/false);
        EXPECT_EQ(chosen.conflicts().empty(), c.warnings.empty()) << "unresolved, the file's choice shows as it is";
    }
    LogCapture clean;
    Bindings::load(defaults, {});
    EXPECT_TRUE(clean.lines().empty()) << "the shipped defaults share keys only with the tilt emulation";
}

TEST_F(BindingsTest, KeyEntriesDecideWhichKeysAKeyboardKeyHolds) {
    // Looks at the binding from the keyboard side: the entry says which keyboard keys stand behind
    // 2, and keysHeldBy turns that round. G has no entry of its own, so it holds itself first and
    // then 2.
    const Bindings b = Bindings::load(defaults, write(R"({"keys": {"2": ["G", "H"]}})"));
    EXPECT_EQ(names(b.keysHeldBy(keys::index("G"))), (std::vector<std::string>{"G", "2"}));
    EXPECT_TRUE(b.keysHeldBy(keys::index("2")).empty()) << "a key with an entry of its own is moved away";
    EXPECT_EQ(names(b.keysHeldBy(keys::index("Up"))), (std::vector<std::string>{"Up"})) << "no entry: itself";
    EXPECT_EQ(b.buttonsOf(keys::index("Escape")), (std::vector<std::string>{"back", "start"}));
}

// Goes round the full circle: a hand-written file is read, changed as a settings screen might
// change it, saved, and loaded again. Both the new choices and the hand-written values must be
// there at the end.
TEST_F(BindingsTest, SavedPlayerFileLoadsBackAndKeepsHandWrittenTuning) {
    testsupport::TempDataDir data;
    data.put("bindings.json", R"({"axes": {"Horizontal": {"gravity": 9, "positive": ["L"]}},
                                  "gamepad_dead_zone": 0.3, "keys": {"Z": ["M"]}})");
    const Bindings shipped = Bindings::shippedDefaults();
    Bindings chosen = Bindings::playersChoice();
    chosen.axis("Vertical")->negative = {keys::index("K")};
    chosen.keys.push_back({keys::index("Space"), {keys::index("B")}});
    // Taking out a shipped button has to leave a mark in the file. An entry merely missing there
    // would come back from the defaults at the next load.
    std::erase_if(chosen.gamepadButtons, [](const GamepadButtonBinding& g) { return g.button == "y"; });
    chosen.gamepadButtons.push_back({"dpright", keys::index("X")});
    ASSERT_TRUE(chosen.savePlayerFile(shipped));

    const Bindings back = Bindings::loadDefault();
    EXPECT_EQ(names(back.axis("Vertical")->negative), (std::vector<std::string>{"K"}));
    EXPECT_EQ(names(back.axis("Horizontal")->positive), (std::vector<std::string>{"L"}));
    EXPECT_FLOAT_EQ(back.axis("Horizontal")->gravity, 9.0f) << "tuning written by hand survives";
    EXPECT_FLOAT_EQ(back.gamepadDeadZone, 0.3f);
    EXPECT_EQ(names(back.keyboardKeysOf(keys::index("Z"))), (std::vector<std::string>{"M"}));
    EXPECT_EQ(names(back.keyboardKeysOf(keys::index("Space"))), (std::vector<std::string>{"B"}));
    EXPECT_EQ(button(back, "y"), nullptr) << "an unbound default button is written as null";
    ASSERT_NE(button(back, "dpright"), nullptr);
    EXPECT_EQ(keys::name(button(back, "dpright")->key), "X");

    // Saving the defaults themselves acts as a reset. The L on Horizontal and the M for Z
    // disappear from the file, while gravity 9 and the dead zone 0.3 stay, as they are tuning and
    // not key choices.
    ASSERT_TRUE(shipped.savePlayerFile(shipped));
    // Compared as parsed JSON, so spacing and the order of members do not matter.
    const nlohmann::json reset = nlohmann::json::parse(data.get("bindings.json"));
    EXPECT_EQ(reset, nlohmann::json::parse(R"({"axes": {"Horizontal": {"gravity": 9}}, "gamepad_dead_zone": 0.3})"))
        << "the defaults write no key or button entries, and nothing else is lost";
}

// Without a defaults file there is nothing to fall back on: the load still returns, with no axes,
// and names the missing path in exactly one warning.
TEST_F(BindingsTest, MissingDefaultsFileIsNamed) {
    LogCapture log;
    const Bindings b = Bindings::load(dir / "nowhere.json", {});
    EXPECT_TRUE(b.axes.empty());
    EXPECT_EQ(log.count(LogLevel::Warning,
                        fmt::format("bindings file {}: not found; no input bindings", (dir / "nowhere.json").string())),
              1);
}

// loadDefault takes no paths, so this shows that it merges the file in the data folder over the
// shipped defaults.
TEST_F(BindingsTest, PlayersFileIsFoundInTheDataFolder) {
    testsupport::TempDataDir data;
    EXPECT_EQ(playerBindingsPath(), data.file("bindings.json"));
    data.put("bindings.json", R"({"axes": {"Vertical": {"positive": ["Space"]}}})");
    const Bindings b = Bindings::loadDefault();
    EXPECT_EQ(names(b.axis("Vertical")->positive), (std::vector<std::string>{"Space"}));
    EXPECT_EQ(names(b.axis("Horizontal")->positive), (std::vector<std::string>{"Right", "D"}));
}

}  // namespace
