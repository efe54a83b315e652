/*
 * Turns JSON bindings documents into a Bindings value and turns changes to one back into JSON.
 * load() applies the defaults file, copies the result, applies the player's file on top and then,
 * if asked, resets actions that share a key. Each document goes through apply(), which works on a
 * copy and commits it at the end, so a failed document changes nothing and applyFile() can retry
 * it entry by entry. Validation errors unwind as a BindingError that apply() turns into a message.
 * savePlayerFile() goes the other way: it merges differencesFrom() into what the player's file
 * already holds.
 */
#include "engine/input/Bindings.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include <fmt/ranges.h>

#include "engine/core/DataFolder.h"
#include "engine/core/JsonParse.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/input/KeyNames.h"

namespace engine {

using nlohmann::json;

namespace {

// The position here is the index gamepadAxisIndex() returns, and Input stores stick values in an
// array by that index. Keep the order and keep the length equal to kGamepadAxisCount.
constexpr std::array<std::string_view, 6> kPadAxes{"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
// Only membership is tested, so the order carries no meaning.
constexpr std::array<std::string_view, 21> kPadButtons{"a",
                                                       "b",
                                                       "x",
                                                       "y",
                                                       "back",
                                                       "guide",
                                                       "start",
                                                       "leftstick",
                                                       "rightstick",
                                                       "leftshoulder",
                                                       "rightshoulder",
                                                       "dpup",
                                                       "dpdown",
                                                       "dpleft",
                                                       "dpright",
                                                       "misc1",
                                                       "paddle1",
                                                       "paddle2",
                                                       "paddle3",
                                                       "paddle4",
                                                       "touchpad"};

// Thrown only inside this file, to unwind a nested validation to its one catch.
struct BindingError {
    // Already complete, as "place: problem"; apply() hands it out unchanged.
    std::string message;
};

// A bindings file is a few kilobytes; anything near this is not one.
const JsonLimits kBindingsLimits{.maxBytes = 256u << 10, .maxDepth = 16, .maxStringBytes = 256, .maxItems = 1000};

// `where` is a dotted path into the document, such as "keys.F" or "axes.Horizontal.positive[1]",
// so a warning points at the exact value.
[[noreturn]] void fail(const std::string& where, const std::string& what) { throw BindingError{where + ": " + what}; }

// Both limits are inclusive: with 0 .. 1, the value 1 passes and 1.5 fails.
float number(const json& v, const std::string& where, float lo, float hi) {
    if (!v.is_number()) fail(where, "expected a number");
    const double d = v.get<double>();
    // Compared as a double, before narrowing, so a number too large for a float is refused here
    // rather than converted.
    if (d < lo || d > hi) fail(where, fmt::format("{} is outside {} .. {}", dumpJson(v), lo, hi));
    const float f = static_cast<float>(d);
    return f;
}

// Stops at the first bad name and reports its position. An empty list is valid and means that no
// key is bound. Order and repeated names are kept as written.
std::vector<int> keyList(const json& v, const std::string& where) {
    if (!v.is_array()) fail(where, "expected a list of key names");
    std::vector<int> out;
    for (size_t i = 0; i < v.size(); ++i) {
        const std::string at = fmt::format("{}[{}]", where, i);
        if (!v[i].is_string()) fail(at, "expected a key name");
        const int k = keys::index(v[i].get<std::string>());
        if (k < 0) fail(at, fmt::format("unknown key \"{}\"", v[i].get<std::string>()));
        out.push_back(k);
    }
    return out;
}

// Changes just the fields the document names; a list that is named replaces the old one whole. A
// failure halfway leaves the earlier fields already written, so callers must pass an axis from a
// copy they can throw away, as apply() does.
void applyAxis(AxisBinding& axis, const json& v, const std::string& where) {
    if (!v.is_object()) fail(where, "expected an object");
    for (auto& [field, value] : v.items()) {
        const std::string at = where + "." + field;
        if (field == "positive") axis.positive = keyList(value, at);
        else if (field == "negative") axis.negative = keyList(value, at);
        else if (field == "gravity") axis.gravity = number(value, at, 0.0f, 1e6f);
        else if (field == "sensitivity") axis.sensitivity = number(value, at, 0.0f, 1e6f);
        else if (field == "dead") axis.dead = number(value, at, 0.0f, 1.0f);
        else if (field == "snap") {
            if (!value.is_boolean()) fail(at, "expected true or false");
            axis.snap = value.get<bool>();
        } else if (field == "gamepad") {
            if (!value.is_array()) fail(at, "expected a list of {\"axis\": NAME, \"scale\": S}");
            // The new terms replace the inherited ones. Without this, a player's file would add
            // its sticks to the default ones.
            axis.gamepad.clear();
            for (size_t i = 0; i < value.size(); ++i) {
                const std::string term = fmt::format("{}[{}]", at, i);
                const json& t = value[i];
                // t is const, and indexing a const object with a missing key is not allowed, so
                // contains() has to come before t["axis"].
                if (!t.is_object() || !t.contains("axis") || !t["axis"].is_string())
                    fail(term, "expected {\"axis\": NAME, \"scale\": S}");
                GamepadAxisTerm g;
                g.axis = t["axis"].get<std::string>();
                if (!isGamepadAxisName(g.axis))
                    fail(term + ".axis", fmt::format("unknown gamepad axis \"{}\"", g.axis));
                // A term without "scale" keeps the struct's 1.0. Unlike the fields of an axis, a
                // term takes no names starting with an underscore: anything but "axis" and "scale"
                // is an error.
                for (auto& [k, s] : t.items()) {
                    if (k == "axis") continue;
                    if (k != "scale") fail(term + "." + k, "unknown field");
                    g.scale = number(s, term + ".scale", -1e6f, 1e6f);
                }
                axis.gamepad.push_back(std::move(g));
            }
        } else if (!field.starts_with("_")) {
            fail(at, "unknown field");
        }
    }
}

// Applies one file; logs and leaves `into` alone when the file is malformed.
void applyFile(Bindings& into, const std::filesystem::path& file, bool required) {
    // With an error_code, exists() returns false instead of throwing, so a path that cannot be
    // examined is handled like a missing file.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        if (required) log::warning("bindings file {}: not found; no input bindings", file.string());
        return;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    // The test is on the file stream, which is in a failed state if opening failed. An empty file
    // marks `buf` as failed instead, so it goes on to the parser.
    if (!in) {
        log::warning("bindings file {}: could not be read; using the default bindings", file.string());
        return;
    }
    const std::string text = buf.str();
    json doc;
    if (std::string why; !parseJson(text, doc, why, kBindingsLimits)) {
        log::warning("bindings file {}: {}; using the default bindings", file.string(), why);
        return;
    }
    std::string error;
    // The whole document is tried first. If that fails, apply() has left `into` as it was, and the
    // entries can be applied one at a time from a known state.
    if (into.apply(doc, error)) return;
    // Without an object at the top there are no entries to try singly, so the first error is the
    // whole story.
    if (!doc.is_object()) {
        log::warning("bindings file {}: {}; using the default bindings", file.string(), error);
        return;
    }
    // One broken entry costs only itself: every axis, button and tilt entry is tried on its own.
    for (auto& [section, value] : doc.items()) {
        // Sections that hold independent entries are split further. A single value such as
        // gamepad_dead_zone, or a section of the wrong type, is tried as one piece and gives one
        // warning.
        const bool perEntry = value.is_object() && (section == "axes" || section == "keys" ||
                                                    section == "gamepad_buttons" || section == "accelerometer");
        if (!perEntry) {
            if (!into.apply(json{{section, value}}, error))
                log::warning("bindings file {}: {}; that entry keeps its default", file.string(), error);
            continue;
        }
        // Each entry becomes a small document of its own. If "Horizontal" has a misspelt key and
        // "Vertical" is correct, Vertical is applied and Horizontal keeps what it had, including
        // any correct fields beside the misspelt one.
        for (auto& [entry, v] : value.items())
            if (!into.apply(json{{section, json{{entry, v}}}}, error))
                log::warning("bindings file {}: {}; that entry keeps its default", file.string(), error);
    }
}

// Every action a keyboard key can be bound to, by the name conflicts are reported with.
template <class B, class F> void forEachAction(B& b, F&& f) {
    // B is deduced as const or not, so conflicts() can read the lists and actionList() can hand
    // out a writable one through the same walk. The visiting order decides which action a conflict
    // names first: axes, then key entries.
    for (auto& a : b.axes) {
        f(a.name + " +", a.positive);
        f(a.name + " -", a.negative);
    }
    for (auto& k : b.keys) f(keys::name(k.key), k.keyboard);
}

// Finds the list behind a name as conflicts() reports it, or null if there is none. The pointer
// goes into b's own vectors, so it holds only until axes or keys are added or removed.
std::vector<int>* actionList(Bindings& b, const std::string& action) {
    std::vector<int>* found = nullptr;
    forEachAction(b, [&](const std::string& name, std::vector<int>& list) {
        if (name == action) found = &list;
    });
    return found;
}

// The reverse of keyList(): indices back to the names a bindings file uses, in the same order.
json keyNames(const std::vector<int>& list) {
    json out = json::array();
    for (int k : list) out.push_back(keys::name(k));
    return out;
}

}  // namespace

bool isGamepadAxisName(std::string_view name) {
    return std::find(kPadAxes.begin(), kPadAxes.end(), name) != kPadAxes.end();
}

// The search is for the exact, lower-case name. Callers must test for -1 before using the result
// as an array index.
int gamepadAxisIndex(std::string_view name) {
    auto it = std::find(kPadAxes.begin(), kPadAxes.end(), name);
    return it == kPadAxes.end() ? -1 : static_cast<int>(it - kPadAxes.begin());
}

bool isGamepadButtonName(std::string_view name) {
    return std::find(kPadButtons.begin(), kPadButtons.end(), name) != kPadButtons.end();
}

// Returns a pointer into `axes`, which adding an axis can invalidate.
const AxisBinding* Bindings::axis(std::string_view name) const {
    for (const AxisBinding& a : axes)
        if (a.name == name) return &a;
    return nullptr;
}

AxisBinding* Bindings::axis(std::string_view name) {
    // Reuses the const lookup. Casting const away is sound because this overload is called on a
    // non-const object.
    return const_cast<AxisBinding*>(static_cast<const Bindings&>(*this).axis(name));
}

const KeyBinding* Bindings::keyBinding(int key) const {
    for (const KeyBinding& k : keys)
        if (k.key == key) return &k;
    return nullptr;
}

// An entry with an empty list gives an empty result, not the key itself: the key was deliberately
// left without a keyboard key.
std::vector<int> Bindings::keyboardKeysOf(int key) const {
    if (const KeyBinding* k = keyBinding(key)) return k->keyboard;
    return {key};
}

std::vector<std::string> Bindings::buttonsOf(int key) const {
    std::vector<std::string> out;
    for (const GamepadButtonBinding& b : gamepadButtons)
        if (b.key == key) out.push_back(b.button);
    return out;
}

// The inverse of keyboardKeysOf(). If "2" is bound to G and G has no entry, the G key holds both G
// and "2", while the 2 key holds nothing unless another entry lists it.
std::vector<int> Bindings::keysHeldBy(int keyboardKey) const {
    std::vector<int> out;
    if (!keyBinding(keyboardKey)) out.push_back(keyboardKey);
    for (const KeyBinding& k : keys)
        if (std::find(k.keyboard.begin(), k.keyboard.end(), keyboardKey) != k.keyboard.end() &&
            std::find(out.begin(), out.end(), k.key) == out.end())
            out.push_back(k.key);
    return out;
}

// The first action to claim a key stays its owner, so a key shared by A, B and C gives the pairs
// A-B and A-C. An action that lists the same key twice is not in conflict with itself. Keys
// without an entry of their own are not visited.
std::vector<BindingConflict> Bindings::conflicts() const {
    std::vector<BindingConflict> out;
    std::map<int, std::string> owner;
    forEachAction(*this, [&](const std::string& action, const std::vector<int>& list) {
        for (int k : list) {
            auto [it, fresh] = owner.emplace(k, action);
            if (!fresh && it->second != action) out.push_back({k, it->second, action});
        }
    });
    return out;
}

// Each round resets the first conflict that has something to reset, then looks again, since a
// restored default may collide with another choice. It ends because every round puts at least one
// more action on its default, and an action already there is skipped.
std::vector<std::string> Bindings::resolveConflicts(const Bindings& defaults) {
    std::vector<std::string> reset;
    Bindings shipped = defaults;
    for (bool changed = true; changed;) {
        changed = false;
        for (const BindingConflict& c : conflicts()) {
            std::vector<std::string> now;
            for (const std::string& action : {c.first, c.second}) {
                std::vector<int>* mine = actionList(*this, action);
                std::vector<int>* theirs = actionList(shipped, action);
                // An axis direction that the defaults do not have falls back to no keys, which
                // also ends the conflict.
                const std::vector<int> fallback = theirs ? *theirs : std::vector<int>{};
                // The action that already has its default is left alone. If "Vertical +" has W by
                // default and the player binds "2" to W as well, only "2" is reset.
                if (!mine || *mine == fallback) continue;
                *mine = fallback;
                now.push_back(action);
            }
            if (now.empty()) continue;
            log::warning("bindings: key \"{}\" is bound to both {} and {}; {} {}", keys::name(c.key), c.first, c.second,
                         fmt::join(now, " and "), now.size() == 1 ? "keeps its default" : "keep their defaults");
            reset.insert(reset.end(), now.begin(), now.end());
            changed = true;
            break;  // the lists changed under the rest of this round
        }
    }
    // What is left is in the defaults themselves: both actions fire, which is worth saying.
    for (const BindingConflict& c : conflicts())
        log::warning("bindings: key \"{}\" is bound to both {} and {}", keys::name(c.key), c.first, c.second);
    return reset;
}

// For axes just the two key lists are compared, not gravity, scales and the like. Lists compare in
// order, so W, Up differs from Up, W. An axis the defaults lack is written with both lists, even
// if they are empty.
json Bindings::differencesFrom(const Bindings& defaults) const {
    json doc = json::object();
    for (const AxisBinding& a : axes) {
        const AxisBinding* d = defaults.axis(a.name);
        json entry = json::object();
        if (!d || a.positive != d->positive) entry["positive"] = keyNames(a.positive);
        if (!d || a.negative != d->negative) entry["negative"] = keyNames(a.negative);
        if (!entry.empty()) doc["axes"][a.name] = entry;
    }
    // Compared with keyboardKeysOf() rather than with an entry, so an entry "F": ["F"] equals
    // defaults that have no entry for F and is not written.
    for (const KeyBinding& k : keys)
        if (defaults.keyboardKeysOf(k.key) != k.keyboard) doc["keys"][keys::name(k.key)] = keyNames(k.keyboard);
    // Names are gathered from both sides because a button the player unbound has no entry here; it
    // shows up only in the defaults.
    std::set<std::string> buttons;
    for (const auto* list : {&gamepadButtons, &defaults.gamepadButtons})
        for (const GamepadButtonBinding& b : *list) buttons.insert(b.button);
    for (const std::string& button : buttons) {
        auto find = [&](const Bindings& in) {
            for (const GamepadButtonBinding& b : in.gamepadButtons)
                if (b.button == button) return b.key;
            return -1;
        };
        const int mine = find(*this);
        // A button with no binding on either side gives -1 twice and counts as equal. One unbound
        // only here is written as null, which apply() reads as an unbinding.
        if (mine != find(defaults)) doc["gamepad_buttons"][button] = mine < 0 ? json(nullptr) : json(keys::name(mine));
    }
    return doc;
}

bool Bindings::apply(const json& doc, std::string& error) {
    // All changes go to this copy, and it replaces the original after the last entry has passed. A
    // throw from any depth therefore leaves the bindings as they were.
    Bindings next = *this;
    try {
        if (!doc.is_object()) fail("(top)", "expected an object");
        for (auto& [section, value] : doc.items()) {
            if (section == "axes") {
                if (!value.is_object()) fail("axes", "expected an object of axes by name");
                for (auto& [name, def] : value.items()) {
                    auto it = std::find_if(next.axes.begin(), next.axes.end(),
                                           [&](const AxisBinding& a) { return a.name == name; });
                    if (it == next.axes.end()) {
                        // A name not seen before makes a new axis that starts from the struct's
                        // default values. push_back may move the vector's storage, so the iterator
                        // is taken again.
                        next.axes.push_back(AxisBinding{name});
                        it = next.axes.end() - 1;
                    }
                    applyAxis(*it, def, "axes." + name);
                }
            } else if (section == "keys") {
                if (!value.is_object()) fail("keys", "expected an object of key: [keyboard keys]");
                for (auto& [name, list] : value.items()) {
                    const std::string at = "keys." + name;
                    const int k = keys::index(name);
                    if (k < 0) fail(at, fmt::format("unknown key \"{}\"", name));
                    std::vector<int> keyboard = keyList(list, at);
                    auto it = std::find_if(next.keys.begin(), next.keys.end(),
                                           [&](const KeyBinding& e) { return e.key == k; });
                    // One entry per key: a second document naming the same key replaces the list
                    // instead of adding to it.
                    if (it == next.keys.end()) next.keys.push_back({k, std::move(keyboard)});
                    else it->keyboard = std::move(keyboard);
                }
            } else if (section == "gamepad_buttons") {
                if (!value.is_object()) fail("gamepad_buttons", "expected an object of button: key");
                for (auto& [button, key] : value.items()) {
                    const std::string at = "gamepad_buttons." + button;
                    if (!isGamepadButtonName(button)) fail(at, fmt::format("unknown gamepad button \"{}\"", button));
                    // The old binding goes first, so a button presses at most one key afterwards
                    // and a null simply leaves it removed.
                    std::erase_if(next.gamepadButtons,
                                  [&](const GamepadButtonBinding& b) { return b.button == button; });
                    if (key.is_null()) continue;  // null unbinds the button
                    if (!key.is_string()) fail(at, "expected a key name or null");
                    const int k = keys::index(key.get<std::string>());
                    if (k < 0) fail(at, fmt::format("unknown key \"{}\"", key.get<std::string>()));
                    next.gamepadButtons.push_back({button, k});
                }
            } else if (section == "gamepad_dead_zone") {
                // The limit stays below 1 so that a fully pushed stick still gets through: Input
                // zeroes values smaller than the dead zone, and 1.0 is not smaller than 0.99.
                next.gamepadDeadZone = number(value, section, 0.0f, 0.99f);
            } else if (section == "accelerometer") {
                if (!value.is_object()) fail("accelerometer", "expected an object with \"x\" and \"y\"");
                for (auto& [field, def] : value.items()) {
                    if (field == "x") applyAxis(next.tiltX, def, "accelerometer.x");
                    else if (field == "y") applyAxis(next.tiltY, def, "accelerometer.y");
                    else if (!field.starts_with("_")) fail("accelerometer." + field, "unknown field");
                }
            } else if (!section.starts_with("_")) {
                fail(section, "unknown section");
            }
        }
    } catch (const BindingError& e) {
        error = e.message;
        return false;
    }
    *this = std::move(next);
    return true;
}

Bindings Bindings::load(const std::filesystem::path& defaultsFile, const std::filesystem::path& playerFile,
                        bool resolve) {
    // The plain defaults are kept apart from the merged result because resolveConflicts() needs
    // them to know what to go back to.
    Bindings defaults;
    applyFile(defaults, defaultsFile, true);
    Bindings b = defaults;
    // An empty path means no player file at all. A path to a file that does not exist is passed
    // over without a warning, since a player need not have one.
    if (!playerFile.empty()) applyFile(b, playerFile, false);
    if (resolve) b.resolveConflicts(defaults);
    return b;
}

Bindings Bindings::loadDefault() { return load(contentPath("input/bindings.json"), playerBindingsPath()); }

// Conflicts are resolved here too, but against the same defaults, so nothing is reset; keys shared
// within the defaults are only logged.
Bindings Bindings::shippedDefaults() { return load(contentPath("input/bindings.json"), {}); }

Bindings Bindings::playersChoice() {
    return load(contentPath("input/bindings.json"), playerBindingsPath(), /*resolve=*/false);
}

bool Bindings::savePlayerFile(const Bindings& defaults, std::string* error) const {
    // Start from what the player's file holds, so hand-written tuning survives the screen.
    json doc = json::object();
    const DataReadResult old = readUserFile(UserFolder::Config, kPlayerBindingsFile, kBindingsLimits.maxBytes);
    // A file that is missing, does not parse or is not an object counts as empty.
    if (old.ok()) {
        json parsed;
        if (std::string why; parseJson(old.text, parsed, why, kBindingsLimits) && parsed.is_object()) doc = parsed;
    }
    for (const char* section : {"keys", "gamepad_buttons"})
        if (doc.contains(section) && !doc[section].is_object()) doc.erase(section);
    // The steps below index into "axes" by name, which throws on a value such as a number or a
    // list.
    if (doc.contains("axes") && !doc["axes"].is_object()) doc.erase("axes");
    // Drop what this screen owns, then write back only what differs from the defaults.
    if (doc.contains("axes"))
        for (auto& [name, entry] : doc["axes"].items())
            if (entry.is_object()) {
                // Taking out the old lists lets a direction that is back at its default lose its
                // override. An entry with "positive" and "gravity" shrinks to its "gravity", and
                // the list returns only if the difference below has it.
                entry.erase("positive");
                entry.erase("negative");
            }
    doc.erase("keys");
    doc.erase("gamepad_buttons");
    const json diff = differencesFrom(defaults);
    if (diff.contains("axes"))
        for (auto& [name, entry] : diff["axes"].items())
            for (auto& [field, value] : entry.items()) doc["axes"][name][field] = value;
    if (doc.contains("axes")) {
        // Entries that held nothing but key lists are now empty and go away. erase() returns the
        // next position, so the iterator advances exactly once either way.
        for (auto it = doc["axes"].begin(); it != doc["axes"].end();)
            it = it->is_object() && it->empty() ? doc["axes"].erase(it) : std::next(it);
        if (doc["axes"].empty()) doc.erase("axes");
    }
    for (const char* section : {"keys", "gamepad_buttons"})
        if (diff.contains(section)) doc[section] = diff[section];
    return writeUserFile(UserFolder::Config, kPlayerBindingsFile, doc.dump(2) + "\n", error);
}

std::filesystem::path playerBindingsPath() { return configDir() / kPlayerBindingsFile; }

}  // namespace engine
