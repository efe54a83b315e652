#include "engine/input/Bindings.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/DataFolder.h"
#include "engine/core/JsonParse.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/input/KeyNames.h"

namespace engine {

using nlohmann::json;

namespace {

constexpr std::array<std::string_view, 6> kPadAxes{"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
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
    std::string message;
};

// A bindings file is a few kilobytes; anything near this is not one.
const JsonLimits kBindingsLimits{.maxBytes = 256u << 10, .maxDepth = 16, .maxStringBytes = 256, .maxItems = 1000};

[[noreturn]] void fail(const std::string& where, const std::string& what) { throw BindingError{where + ": " + what}; }

float number(const json& v, const std::string& where, float lo, float hi) {
    if (!v.is_number()) fail(where, "expected a number");
    const double d = v.get<double>();
    if (d < lo || d > hi) fail(where, fmt::format("{} is outside {} .. {}", dumpJson(v), lo, hi));
    const float f = static_cast<float>(d);
    return f;
}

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
            axis.gamepad.clear();
            for (size_t i = 0; i < value.size(); ++i) {
                const std::string term = fmt::format("{}[{}]", at, i);
                const json& t = value[i];
                if (!t.is_object() || !t.contains("axis") || !t["axis"].is_string())
                    fail(term, "expected {\"axis\": NAME, \"scale\": S}");
                GamepadAxisTerm g;
                g.axis = t["axis"].get<std::string>();
                if (!isGamepadAxisName(g.axis))
                    fail(term + ".axis", fmt::format("unknown gamepad axis \"{}\"", g.axis));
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
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        if (required) log::warning("bindings file {}: not found; no input bindings", file.string());
        return;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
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
    if (into.apply(doc, error)) return;
    if (!doc.is_object()) {
        log::warning("bindings file {}: {}; using the default bindings", file.string(), error);
        return;
    }
    // One broken entry costs only itself: every axis, button and tilt entry is tried on its own.
    for (auto& [section, value] : doc.items()) {
        const bool perEntry =
            value.is_object() && (section == "axes" || section == "gamepad_buttons" || section == "accelerometer");
        if (!perEntry) {
            if (!into.apply(json{{section, value}}, error))
                log::warning("bindings file {}: {}; that entry keeps its default", file.string(), error);
            continue;
        }
        for (auto& [entry, v] : value.items())
            if (!into.apply(json{{section, json{{entry, v}}}}, error))
                log::warning("bindings file {}: {}; that entry keeps its default", file.string(), error);
    }
}

// A key that drives two axis directions pulls both at once; the tilt emulation shares the
// steering keys on purpose, so only the named axes are compared.
void warnDoubleBindings(const Bindings& b) {
    std::map<int, std::string> owner;
    for (const AxisBinding& a : b.axes)
        for (const auto* list : {&a.positive, &a.negative})
            for (int k : *list) {
                const std::string use = a.name + (list == &a.positive ? " +" : " -");
                auto [it, fresh] = owner.emplace(k, use);
                if (!fresh && it->second != use)
                    log::warning("bindings: key \"{}\" is bound to both {} and {}", keys::name(k), it->second, use);
            }
}

}  // namespace

bool isGamepadAxisName(std::string_view name) {
    return std::find(kPadAxes.begin(), kPadAxes.end(), name) != kPadAxes.end();
}

int gamepadAxisIndex(std::string_view name) {
    auto it = std::find(kPadAxes.begin(), kPadAxes.end(), name);
    return it == kPadAxes.end() ? -1 : static_cast<int>(it - kPadAxes.begin());
}

bool isGamepadButtonName(std::string_view name) {
    return std::find(kPadButtons.begin(), kPadButtons.end(), name) != kPadButtons.end();
}

const AxisBinding* Bindings::axis(std::string_view name) const {
    for (const AxisBinding& a : axes)
        if (a.name == name) return &a;
    return nullptr;
}

bool Bindings::apply(const json& doc, std::string& error) {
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
                        next.axes.push_back(AxisBinding{name});
                        it = next.axes.end() - 1;
                    }
                    applyAxis(*it, def, "axes." + name);
                }
            } else if (section == "gamepad_buttons") {
                if (!value.is_object()) fail("gamepad_buttons", "expected an object of button: key");
                for (auto& [button, key] : value.items()) {
                    const std::string at = "gamepad_buttons." + button;
                    if (!isGamepadButtonName(button)) fail(at, fmt::format("unknown gamepad button \"{}\"", button));
                    std::erase_if(next.gamepadButtons,
                                  [&](const GamepadButtonBinding& b) { return b.button == button; });
                    if (key.is_null()) continue;  // null unbinds the button
                    if (!key.is_string()) fail(at, "expected a key name or null");
                    const int k = keys::index(key.get<std::string>());
                    if (k < 0) fail(at, fmt::format("unknown key \"{}\"", key.get<std::string>()));
                    next.gamepadButtons.push_back({button, k});
                }
            } else if (section == "gamepad_dead_zone") {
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

Bindings Bindings::load(const std::filesystem::path& defaultsFile, const std::filesystem::path& playerFile) {
    Bindings b;
    applyFile(b, defaultsFile, true);
    if (!playerFile.empty()) applyFile(b, playerFile, false);
    warnDoubleBindings(b);
    return b;
}

Bindings Bindings::loadDefault() { return load(contentPath("input/bindings.json"), playerBindingsPath()); }

std::filesystem::path playerBindingsPath() { return configDir() / kPlayerBindingsFile; }

}  // namespace engine
