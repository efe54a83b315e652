/*
 * Reads a JSON scenario, checks its shape, then plays its steps against a freshly built App and
 * writes a JSON report. Control goes from runScenarioFile to validateFile and validateStep, then
 * to one Runner, whose run() performs an action or hands the step to check(). The validators and
 * the Runner share a contract: the Runner indexes and converts step fields without testing their
 * types, so a step must pass validateStep first. Input, UI and rendering are reached through the
 * hooks in scenarioDrivers(), which are tested before they are called because a build may leave
 * them empty. Frames are counted over the whole file, and limits per step and per file keep a
 * scenario from running on without end.
 */
#include "engine/scenario/ScenarioRunner.h"

#include <fmt/format.h>
#include <stdlib.h>

#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "engine/core/App.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/DataFolder.h"
#include "engine/core/GlobalState.h"
#include "engine/core/JsonParse.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/ReflectJson.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/math/Random.h"
#include "engine/scenario/ScenarioRef.h"

namespace engine {

using nlohmann::json;
namespace fs = std::filesystem;

// One set of hooks for the whole process, built on first use, so modules can fill it in without
// depending on the order in which static objects are constructed.
ScenarioDrivers& scenarioDrivers() {
    static ScenarioDrivers d;
    return d;
}

namespace {

// A step has no "kind" field: its kind is whichever of its keys appears in this list or in
// kChecks. A new action needs its name here, a rule in validateStep and a branch in Runner::run.
const char* const kActions[] = {"frames",     "seconds", "until",      "press",        "release",
                                "tap_key",    "axis",    "accel",      "pointer_down", "pointer_move",
                                "pointer_up", "tap",     "call",       "set",          "load_scene",
                                "screenshot", "screen",  "tap_button", "safe_area"};
// These are also the kinds that "until" accepts. Each needs a branch in Runner::check.
const char* const kChecks[] = {"expect", "expect_active", "expect_log", "expect_scene", "expect_file", "expect_layout"};
const char* const kComparators[] = {"eq", "ne", "lt", "le", "gt", "ge", "approx", "contains"};

// The array size is deduced, so a list can grow without a count to keep in step.
template <size_t N> bool in(const char* const (&list)[N], std::string_view s) {
    for (const char* k : list)
        if (s == k) return true;
    return false;
}

// ---- validation: the whole file is checked before anything runs ----------------------------

struct Invalid {
    // `where` is a JSON pointer into the scenario, such as "/steps/3/until", and is empty when the
    // problem concerns the whole file.
    std::string where, what;
};

// Values handed to the game as float or int must fit them (no infinities, no wrap-around).
bool isFloat(const json& j) { return j.is_number() && std::abs(j.get<double>()) <= std::numeric_limits<float>::max(); }
// Unsigned values get their own branch because reading a large one as int64_t wraps:
// 18446744073709551615 would become -1 and pass the range test.
bool isInt(const json& j) {
    return j.is_number_integer() &&
           (j.is_number_unsigned() ? j.get<uint64_t>() <= uint64_t(INT_MAX)
                                   : j.get<int64_t>() >= INT_MIN && j.get<int64_t>() <= INT_MAX);
}

// The exact length matters as much as the element type: the Runner later indexes [0], [1] and [2]
// with no test of its own.
bool isVec(const json& j, size_t n) {
    if (!j.is_array() || j.size() != n) return false;
    for (auto& e : j)
        if (!isFloat(e)) return false;
    return true;
}

// Gives an empty string both when no key is a kind and when two are, so {"press": "A", "tap":
// "/B"} is refused instead of one being picked by key order. After validation the result is never
// empty.
std::string kindOf(const json& s) {
    std::string found;
    for (auto it = s.begin(); it != s.end(); ++it)
        if (in(kActions, it.key()) || in(kChecks, it.key())) {
            if (!found.empty()) return "";  // two kinds in one step
            found = it.key();
        }
    return found;
}

// Same rule as kindOf: none and more than one both give an empty string. The "eq" of expect_active
// does not go through here, since it is a plain boolean there.
std::string comparatorOf(const json& s) {
    std::string found;
    for (auto it = s.begin(); it != s.end(); ++it)
        if (in(kComparators, it.key())) {
            if (!found.empty()) return "";
            found = it.key();
        }
    return found;
}

// Collects problems instead of stopping at the first, and returns early only when the step's kind
// is unknown or not permitted, as nothing further could be judged then. With `checkOnly`, used for
// the body of "until", actions are refused.
void validateStep(const json& s, const std::string& where, bool checkOnly, std::vector<Invalid>& out) {
    auto bad = [&](std::string what) { out.push_back({where, std::move(what)}); };
    if (!s.is_object()) return bad("a step is an object");
    const std::string kind = kindOf(s);
    if (kind.empty()) return bad("a step needs exactly one kind (frames, press, tap, call, expect, ...)");
    if (checkOnly && !in(kChecks, kind)) return bad(fmt::format("\"until\" needs a check, not '{}'", kind));
    // Branches below add the keys their kind understands, and the loop at the end reports whatever
    // is not in this list. A key that is read but not added here makes valid steps fail.
    std::vector<std::string> allowed = {kind, "label"};
    // Records the problem and carries on, so one step can report several. Later conditions must
    // therefore guard their own accesses and not rely on an earlier need() having held.
    auto need = [&](bool ok, const std::string& what) {
        if (!ok) bad(fmt::format("'{}': {}", kind, what));
    };
    // Indexing a const json with a missing key is undefined, which is why optional keys below are
    // tested with contains() before they are read. This one exists because kindOf found it.
    const json& v = s[kind];
    // 3.0 is refused, being a float in JSON terms. An unsigned value too large for int64_t turns
    // negative in the conversion and is refused by the same test.
    if (kind == "frames") need(v.is_number_integer() && v.get<int64_t>() >= 0, "a whole number of frames >= 0");
    else if (kind == "seconds") need(v.is_number() && v.get<double>() >= 0, "a number of seconds >= 0");
    else if (kind == "until") {
        allowed.push_back("timeout");
        need(s.contains("timeout") && s["timeout"].is_number() && s["timeout"].get<double>() > 0,
             "needs \"timeout\" in seconds > 0");
        // Recursion goes one level deep at most: "until" is not itself a check, so an "until"
        // inside an "until" is reported.
        validateStep(v, where + "/until", true, out);
    } else if (kind == "press" || kind == "release" || kind == "tap_key" || kind == "tap" || kind == "load_scene" ||
               kind == "expect_scene" || kind == "screenshot" || kind == "expect_active" || kind == "expect_log") {
        need(v.is_string() && !v.get<std::string>().empty(), "a non-empty string");
        // The picture lands in the working folder; a path in the name could overwrite any file we can write.
        if (kind == "screenshot" && v.is_string())
            need(isValidDataFileName(v.get<std::string>()), "a plain file name, written in the working folder");
    } else if (kind == "axis") {
        allowed.push_back("value");
        need(v.is_string(), "an axis name");
        // null is a legal value with a meaning of its own: the driver then receives no number at
        // all.
        need(s.contains("value") && (isFloat(s["value"]) || s["value"].is_null()), "\"value\": a number or null");
    } else if (kind == "accel") need(isVec(v, 3), "[x, y, z] in g");
    else if (kind == "tap_button") need(v.is_string() && !v.get<std::string>().empty(), "a gamepad button name");
    else if (kind == "screen") {
        // The size test has to come before v[0] and v[1], and the && order ensures that.
        need(v.is_array() && v.size() == 2 && v[0].is_number_integer() && v[1].is_number_integer() &&
                 v[0].get<int64_t>() >= 160 && v[0].get<int64_t>() <= 8192 && v[1].get<int64_t>() >= 160 &&
                 v[1].get<int64_t>() <= 8192,
             "[width, height] in whole pixels, 160 .. 8192 each");
    } else if (kind == "safe_area") {
        // Parsed only to learn whether the text is acceptable; `area` is thrown away and the step
        // parses the text again when it runs.
        SafeArea area;
        std::string why;
        need(v.is_string() && SafeArea::parse(v.get<std::string>(), area, why),
             "\"L,T,R,B\" in whole pixels, or \"notch\", \"notch-right\", \"notch-both\", \"none\"");
    } else if (kind == "expect_layout") need(v.is_boolean() && v.get<bool>(), "true");
    else if (kind == "pointer_down" || kind == "pointer_move" || kind == "pointer_up") {
        allowed.push_back("id");
        need(isVec(v, 2), "[x, y] in screen pixels");
        need(!s.contains("id") || isInt(s["id"]), "\"id\" is a whole number");
    } else if (kind == "call") {
        allowed.push_back("args");
        need(v.is_string(), "a REF to an operation");
        // Three is the size of the argument array in Runner::call, so the two must change
        // together.
        need(!s.contains("args") || (s["args"].is_array() && s["args"].size() <= 3), "\"args\": an array of at most 3");
    } else if (kind == "set") {
        allowed.push_back("value");
        need(v.is_string(), "a REF to a field");
        need(s.contains("value"), "needs \"value\"");
    } else if (kind == "expect") {
        allowed.push_back("tol");
        need(v.is_string(), "a REF");
        const std::string op = comparatorOf(s);
        need(!op.empty(), "needs exactly one of eq, ne, lt, le, gt, ge, approx, contains");
        // With two comparators neither is allowed: {"eq": 1, "lt": 5} gives this message and an
        // unknown-key problem for each of the two.
        if (!op.empty()) allowed.push_back(op);
        need(!s.contains("tol") || s["tol"].is_number(), "\"tol\" is a number");
    }
    // A second chain, because expect_active and expect_log already had their string tested in the
    // shared branch above and only their extra keys remain.
    if (kind == "expect_active") {
        allowed.push_back("eq");
        need(!s.contains("eq") || s["eq"].is_boolean(), "\"eq\" is true or false");
    } else if (kind == "expect_log") {
        allowed.push_back("level");
        allowed.push_back("count");
        need(!s.contains("level") ||
                 (s["level"].is_string() && (s["level"] == "info" || s["level"] == "warning" || s["level"] == "error")),
             "\"level\" is info, warning or error");
        need(!s.contains("count") || (s["count"].is_number_integer() && s["count"].get<int64_t>() >= 0),
             "\"count\" is a whole number >= 0");
    } else if (kind == "expect_file") {
        need(v.is_string() && isValidDataFileName(v.get<std::string>()), "a plain file name in the data folder");
        // The check has two forms. With "exists" the keys "json", "tol" and the comparators count
        // as unknown; without it, a key path and exactly one comparator are required.
        if (s.contains("exists")) {
            allowed.push_back("exists");
            need(s["exists"].is_boolean(), "\"exists\" is true or false");
        } else {
            allowed.push_back("json");
            allowed.push_back("tol");
            need(s.contains("json") && s["json"].is_string(), "needs \"exists\" or \"json\": KEY with a comparator");
            const std::string op = comparatorOf(s);
            need(!op.empty(), "needs exactly one of eq, ne, lt, le, gt, ge, approx, contains");
            if (!op.empty()) allowed.push_back(op);
        }
    }
    need(!s.contains("label") || s["label"].is_string(), "\"label\" is a string");
    // Unknown keys are errors so that a misspelt optional key, such as "levle", cannot silently
    // weaken a check.
    for (auto it = s.begin(); it != s.end(); ++it) {
        bool ok = false;
        for (auto& a : allowed) ok |= it.key() == a;
        if (!ok)
            out.push_back({where + "/" + jsonPointerPart(it.key()),
                           fmt::format("unknown key '{}' in a '{}' step", it.key(), kind)});
    }
}

// Looks only at the document, the file name rules and the driver's option check. Whether a scene
// or an object exists is found out later, once there is an App to ask.
void validateFile(const json& doc, std::vector<Invalid>& out) {
    if (!doc.is_object()) return out.push_back({"", "a scenario is a JSON object"});
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (!(it.key() == "options" || it.key() == "files" || it.key() == "prefs" || it.key() == "start" ||
              it.key() == "steps"))
            out.push_back({"/" + jsonPointerPart(it.key()), fmt::format("unknown key '{}'", it.key())});
    if (auto o = doc.find("options"); o != doc.end()) {
        if (!o->is_object()) out.push_back({"/options", "an object"});
        else
            for (auto it = o->begin(); it != o->end(); ++it) {
                const std::string at = "/options/" + jsonPointerPart(it.key());
                const json& v = it.value();
                if (it.key() == "memory_mb") {
                    if (!isInt(v) || v.get<int64_t>() <= 0) out.push_back({at, "megabytes, a whole number > 0"});
                } else if (it.key() == "online") {
                    if (!v.is_boolean()) out.push_back({at, "true or false"});
                } else if (it.key() == "seed") {
                    if (!v.is_number_integer()) out.push_back({at, "a whole number"});
                } else if (it.key() == "frame_seconds") {
                    // Zero must be excluded because "seconds" steps divide by this value.
                    if (!v.is_number() || v.get<double>() <= 0 || v.get<double>() > 1)
                        out.push_back({at, "seconds in (0, 1]"});
                } else if (auto why = scenarioDrivers().checkOption ? scenarioDrivers().checkOption(it.key(), v)
                                                                    : std::nullopt) {
                    // The driver's answer has three outcomes: no value means it does not know the
                    // option, an empty string means the value is accepted, and text is the reason
                    // it is refused.
                    if (!why->empty()) out.push_back({at, *why});
                } else {
                    out.push_back({at, fmt::format("unknown option '{}'", it.key())});
                }
            }
    }
    if (auto f = doc.find("files"); f != doc.end()) {
        // Only names are checked here. Contents may be any JSON, since a value that is not a
        // string is written out as JSON text.
        if (!f->is_object()) out.push_back({"/files", "an object of file name to text"});
        else
            for (auto it = f->begin(); it != f->end(); ++it)
                if (!isValidDataFileName(it.key()))
                    out.push_back({"/files/" + jsonPointerPart(it.key()), "not a plain file name in the data folder"});
    }
    if (auto p = doc.find("prefs"); p != doc.end()) {
        // Whole numbers are judged as int only: 3000000000 would fit a float, yet it is refused
        // because it would later be stored through setInt. Booleans are accepted and stored as 1
        // or 0.
        if (!p->is_object()) out.push_back({"/prefs", "an object of key to value"});
        else
            for (auto it = p->begin(); it != p->end(); ++it)
                if (!((it->is_number_integer() ? isInt(*it) : isFloat(*it)) || it->is_string() || it->is_boolean()))
                    out.push_back({"/prefs/" + jsonPointerPart(it.key()), "an int, float or string"});
    }
    if (auto s = doc.find("start"); s != doc.end() && !s->is_string()) out.push_back({"/start", "a scene name"});
    auto steps = doc.find("steps");
    // An absent "steps" is an error but an empty array is not: such a scenario passes if its setup
    // succeeds.
    if (steps == doc.end() || !steps->is_array()) return out.push_back({"/steps", "needs a \"steps\" array"});
    for (size_t i = 0; i < steps->size(); ++i) validateStep((*steps)[i], "/steps/" + std::to_string(i), false, out);
}

// ---- running ----------------------------------------------------------------------------------

class Runner {
public:
    // Keeps references to the App and the log capture, so both must outlive it. The real-time
    // clock starts at construction, not at the first frame.
    Runner(App& app, double frameSeconds, LogCapture& logs, int64_t maxStepFrames, int64_t maxScenarioFrames,
           bool realTime)
        : app_(app),
          frameSeconds_(frameSeconds),
          logs_(logs),
          maxStepFrames_(maxStepFrames),
          maxScenarioFrames_(maxScenarioFrames),
          realTime_(realTime) {}

    int64_t frames() const { return frames_; }

    // False, without running, once the file has used up its frames.
    bool frame() {
        // The limit is tested before the frame, so exactly maxScenarioFrames_ frames can run and a
        // refused call changes nothing.
        if (frames_ >= maxScenarioFrames_) return false;
        app_.frame(frameSeconds_);
        ++frames_;
        // Waits for an absolute time counted from the start, not for one frame's length, so small
        // delays do not add up. At 1/60 s, frame 120 is due 2 s after the start; when the game is
        // running late the wait returns at once.
        if (realTime_)
            std::this_thread::sleep_until(started_ +
                                          std::chrono::duration<double>(static_cast<double>(frames_) * frameSeconds_));
        return true;
    }

    // Runs n frames of one step; false and the reason when a bound stops it first.
    bool runFrames(double n, std::string& detail) {
        // Written as a negated <= so that NaN fails as well as infinity. A huge "seconds" value
        // can divide to infinity, and the test must precede the cast below, where an out-of-range
        // double is undefined.
        if (!(n <= static_cast<double>(maxStepFrames_))) {
            detail = fmt::format("{} frames is over the limit of {} frames for one step", n, maxStepFrames_);
            return false;
        }
        for (int64_t i = 0, count = static_cast<int64_t>(n); i < count; ++i)
            if (!frame()) return outOfFrames(detail);
        return true;
    }

    // Gives back false in every case, so a caller can set the reason and fail in one expression,
    // as in `return frame() || outOfFrames(detail)`.
    bool outOfFrames(std::string& detail) const {
        detail = fmt::format("stopped: the scenario reached its limit of {} frames", maxScenarioFrames_);
        return false;
    }

    // Performs one validated step. The result says whether it succeeded, and `detail` carries the
    // reason or a short account for the report. Kinds without a branch here fall through to
    // check().
    bool run(const json& s, const std::string& kind, std::string& detail) {
        auto& d = scenarioDrivers();
        auto missing = [&](const char* what) {
            detail = fmt::format("'{}' needs {}, which this build does not provide", kind, what);
            return false;
        };
        // Frames and seconds share runFrames, and so the same limits. A step of 0.5 s at 1/60 s
        // per frame becomes floor(30 + 0.5) = 30 frames.
        if (kind == "frames") return runFrames(static_cast<double>(s[kind].get<int64_t>()), detail);
        // Rounded to the nearest frame, halves away from zero (as llround, without its overflow).
        if (kind == "seconds") return runFrames(std::floor(s[kind].get<double>() / frameSeconds_ + 0.5), detail);
        // The condition is tested before the first frame and again after each one. It can
        // therefore hold after 0 frames, and one that becomes true exactly at the deadline still
        // counts.
        if (kind == "until") {
            const double timeout = s["timeout"].get<double>();
            const int64_t start = frames_;
            const json& c = s["until"];
            while (true) {
                // Fresh on each turn, so a timeout reports why the latest test failed.
                std::string why;
                if (check(c, kindOf(c), why)) {
                    detail = fmt::format("held after {} frames", frames_ - start);
                    return true;
                }
                // The small margin absorbs rounding in the product, which could otherwise fall
                // just short of the timeout and cost an extra frame. A timeout of 0.05 at 1/60 s
                // per frame ends after 3 frames.
                if (static_cast<double>(frames_ - start) * frameSeconds_ >= timeout - 1e-9) {
                    detail = fmt::format("timed out after {} s: {}", timeout, why);
                    return false;
                }
                if (frames_ - start >= maxStepFrames_) {
                    detail = fmt::format("stopped after {} frames, the limit of one step: {}", maxStepFrames_, why);
                    return false;
                }
                if (!frame()) return outOfFrames(detail);
            }
        }
        if (kind == "press" || kind == "release" || kind == "tap_key") {
            if (!d.pressKey || !d.releaseKey) return missing("the input module");
            const std::string key = s[kind].get<std::string>();
            bool known = true;
            if (kind == "press") known = d.pressKey(key);
            else if (kind == "release") known = d.releaseKey(key);
            else if ((known = d.pressKey(key))) {
                // The result is kept, not returned at once, because the key must be released even
                // when no frame was left to run.
                const bool ran = frame();
                d.releaseKey(key);
                // The second frame lets the game run once with the key up. frame() stands first so
                // that it is called whatever `ran` says.
                if (!(frame() && ran)) return outOfFrames(detail);
            }
            if (!known) detail = fmt::format("no key named '{}'", key);
            return known;
        }
        if (kind == "tap_button") {
            if (!d.gamepadButton) return missing("the input module");
            const std::string button = s[kind].get<std::string>();
            if (!d.gamepadButton(button, true)) {
                detail = fmt::format("no gamepad button named '{}'", button);
                return false;
            }
            frame();
            d.gamepadButton(button, false);
            frame();
            return true;
        }
        if (kind == "axis") {
            if (!d.forceAxis) return missing("the input module");
            const json& v = s["value"];
            // A JSON null becomes an empty optional, which is how the driver tells "no forced
            // value" from a forced 0.
            d.forceAxis(s[kind].get<std::string>(), v.is_null() ? std::nullopt : std::optional<float>(v.get<float>()));
            return true;
        }
        if (kind == "accel") {
            if (!d.setAcceleration) return missing("the input module");
            d.setAcceleration(Vec3(s[kind][0].get<float>(), s[kind][1].get<float>(), s[kind][2].get<float>()));
            return true;
        }
        if (kind == "pointer_down" || kind == "pointer_move" || kind == "pointer_up") {
            // Bound by reference to the chosen hook, so the single test below covers whichever of
            // the three the step needs.
            auto& fn = kind == "pointer_down" ? d.pointerDown : kind == "pointer_move" ? d.pointerMove : d.pointerUp;
            if (!fn) return missing("the UI module");
            fn(s.value("id", 0), Vec2(s[kind][0].get<float>(), s[kind][1].get<float>()));
            return true;
        }
        if (kind == "tap") {
            if (!d.tap) return missing("the UI module");
            RefTarget t;
            if (!resolveRef(app_, s[kind].get<std::string>(), t, detail)) return false;
            // A REF to a global record resolves well but has no object behind it to tap.
            if (!t.object) {
                detail = "a tap needs an object";
                return false;
            }
            // The hook reports failure through text: an empty string means the tap was delivered.
            const std::string why = d.tap(*t.object);
            if (!why.empty()) {
                detail = why;
                return false;
            }
            return frame() || outOfFrames(detail);
        }
        if (kind == "call") return call(s, detail);
        if (kind == "set") return set(s, detail);
        if (kind == "load_scene") {
            const std::string name = s[kind].get<std::string>();
            // Asked first so that a wrong name gets its own message, apart from a known scene that
            // fails to start.
            if (app_.sceneIndex(name) < 0) {
                detail = fmt::format("no scene '{}'", name);
                return false;
            }
            app_.loadScene(name);
            // The request is followed by one frame before the result is judged by the current
            // scene's name. A load that has not taken effect by then fails the step.
            if (!frame()) return outOfFrames(detail);
            if (app_.scene().name() != name) {
                detail = fmt::format("scene '{}' did not start (see the log)", name);
                return false;
            }
            return true;
        }
        if (kind == "screen") {
            // The phone's shape for the layout: later frames lay the UI out at this size.
            Screen::width = s[kind][0].get<int>();
            Screen::height = s[kind][1].get<int>();
            detail = fmt::format("{} x {}", Screen::width, Screen::height);
            return true;
        }
        if (kind == "safe_area") {
            std::string why;
            // Writes straight into the shared Screen state. `why` goes unread because validateStep
            // has already parsed the same text.
            SafeArea::parse(s[kind].get<std::string>(), Screen::safeArea, why);  // checked before the run
            const SafeInsets in = Screen::safeInsets();
            detail = fmt::format("insets {}, {}, {}, {}", in.left, in.top, in.right, in.bottom);
            return true;
        }
        if (kind == "screenshot") {
            if (!d.screenshot) return missing("the renderer");
            return d.screenshot(s[kind].get<std::string>(), detail);
        }
        // The same function serves a check that stands alone as a step and one inside "until".
        return check(s, kind, detail);
    }

    // Tests the present state once and runs no frames, which lets "until" call it over and over.
    // `detail` is filled on success too, so the report shows what was seen.
    bool check(const json& s, const std::string& kind, std::string& detail) {
        if (kind == "expect") {
            RefTarget t;
            if (!resolveRef(app_, s[kind].get_ref<const std::string&>(), t, detail)) {
                // A missing object equals null: {"expect": "/Gone", "eq": null} holds.
                const std::string op = comparatorOf(s);
                // Depends on resolveRef's reason beginning with "no object"; rewording that
                // message would break this case. Other failures, such as an unknown field, stay
                // failures even against null. With "ne" the check fails, since a missing object is
                // null.
                if ((op == "eq" || op == "ne") && s[op].is_null() && detail.rfind("no object", 0) == 0) {
                    const bool ok = op == "eq";
                    detail = "actual null " + op + " null";
                    return ok;
                }
                return false;
            }
            const std::string op = comparatorOf(s);
            // The type is null when the REF names a whole object, which compareJson allows.
            // Without "tol" the tolerance is 0.0001.
            return compareJson(refValueJson(t), t.value.type, op, s[op], s.value("tol", 1e-4), detail);
        }
        if (kind == "expect_active") {
            RefTarget t;
            if (!resolveRef(app_, s[kind].get_ref<const std::string&>(), t, detail)) return false;
            // A field holding a reference ("/Ctrl#Controller.panel") checks what it points at.
            if (t.value && (t.value.type->kind == Kind::ObjectRef || t.value.type->kind == Kind::ComponentRef)) {
                Object* o = t.value.type->getRef(t.value.ptr);
                // An empty reference fails the check whatever "eq" says: {"eq": false} asks for
                // something inactive, not for nothing.
                if (!o) {
                    detail = "the reference is empty";
                    return false;
                }
                if (auto* so = dynamic_cast<SceneObject*>(o)) {
                    t.object = so;
                    // Cleared because it still names the component that holds the field, and its
                    // enabled state would otherwise decide the answer below.
                    t.component = nullptr;
                } else {
                    // The cast relies on these two kinds of reference pointing only at a
                    // SceneObject or a Component; the first was ruled out just above.
                    t.component = static_cast<Component*>(o);
                    t.object = &t.component->object();
                }
            }
            if (!t.object) {
                detail = "expect_active needs an object or a component";
                return false;
            }
            bool active = t.object->activeInHierarchy();
            // A Behaviour must be enabled as well as sit on an active object. The cast gives null
            // for other components and for a REF without one, and the object's own state then
            // stands.
            if (auto* b = dynamic_cast<Behaviour*>(t.component)) active = b->isActiveAndEnabled();
            const bool want = s.value("eq", true);
            detail = fmt::format("active {}", active);
            return active == want;
        }
        if (kind == "expect_log") {
            const std::string text = s[kind].get<std::string>();
            // A line counts when it contains the text, as the scenario format says: a check for
            // "Bike watchdog" with a count of 0 must see "Bike watchdog: runaway spin; put back".
            std::optional<LogLevel> level;
            // Left empty when the step names no level, and lines of every level then count.
            if (s.contains("level")) {
                const std::string lv = s["level"].get<std::string>();
                level = lv == "info" ? LogLevel::Info : lv == "warning" ? LogLevel::Warning : LogLevel::Error;
            }
            int n = 0;
            for (const LogLine& line : logs_.lines())
                if ((!level || line.level == *level) && line.text.find(text) != std::string::npos) ++n;
            detail = fmt::format("seen {} times", n);
            // A given count must match exactly, so 0 asserts that the text never appeared. Without
            // a count, one line is enough.
            return s.contains("count") ? n == s["count"].get<int64_t>() : n > 0;
        }
        if (kind == "expect_layout") {
            if (!scenarioDrivers().layoutProblems) {
                detail = "'expect_layout' needs the UI, which this build does not provide";
                return false;
            }
            const std::vector<std::string> problems = scenarioDrivers().layoutProblems();
            detail = problems.empty()
                         ? fmt::format("clean at {} x {}", Screen::width, Screen::height)
                         : fmt::format("at {} x {}: {}", Screen::width, Screen::height, fmt::join(problems, "; "));
            return problems.empty();
        }
        if (kind == "expect_scene") {
            detail = "scene " + app_.scene().name();
            return app_.scene().name() == s[kind].get_ref<const std::string&>();
        }
        if (kind == "expect_file") {
            const std::string name = s[kind].get<std::string>();
            if (s.contains("exists")) {
                const bool exists = dataFileExists(name);
                detail = fmt::format("exists {}", exists);
                return exists == s["exists"].get<bool>();
            }
            DataReadResult r = readDataFile(name, 64u << 20);
            if (!r.ok()) {
                detail = fmt::format("{}: {}", name, r.error.empty() ? "cannot be read" : r.error);
                return false;
            }
            json doc;
            if (std::string why; !parseJson(r.text, doc, why)) {
                detail = fmt::format("{} is not JSON: {}", name, why);
                return false;
            }
            // Walks by pointer inside `doc`, so nothing is copied and `doc` must stay alive until
            // the comparison.
            const json* cur = &doc;
            std::string_view key = s["json"].get_ref<const std::string&>();
            // Takes one dotted part per turn: "bikes.1.name" goes to the member "bikes", then list
            // element 1, then its "name". An empty key leaves the whole document as the value, and
            // a member whose own name contains a dot cannot be reached.
            while (!key.empty()) {
                const size_t dot = key.find('.');
                const std::string part(key.substr(0, dot));
                key = dot == std::string_view::npos ? std::string_view{} : key.substr(dot + 1);
                // An index too long for a number (or not one) is simply not in the list: never throw.
                size_t index = 0;
                const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), index);
                // The whole part has to be consumed: from_chars reads 1 out of "1x", but that is
                // no index.
                const bool isIndex = !part.empty() && ec == std::errc() && end == part.data() + part.size();
                // Members are tried before indices, so "0" can name a member of an object as well
                // as the first element of a list.
                if (cur->is_object() && cur->contains(part)) cur = &(*cur)[part];
                else if (cur->is_array() && isIndex && index < cur->size()) cur = &(*cur)[index];
                else {
                    detail = fmt::format("{} has no '{}'", name, s["json"].get<std::string>());
                    return false;
                }
            }
            const std::string op = comparatorOf(s);
            // A file's JSON has no reflected type, so the enumeration and float-precision rules do
            // not apply here.
            return compareJson(*cur, nullptr, op, s[op], s.value("tol", 1e-4), detail);
        }
        // Reached only if a kind is added to the lists without a branch above.
        detail = "unknown check";
        return false;
    }

private:
    // Resolves the operation, converts the JSON arguments to its parameter types and invokes it.
    // Runs no frame, so effects that need one show only after a later step.
    bool call(const json& s, std::string& detail) {
        RefTarget t;
        if (!resolveRef(app_, s["call"].get<std::string>(), t, detail, true)) return false;
        const json args = s.value("args", json::array());
        const MethodInfo& m = t.method;
        // Validation caps "args" at 3, so this equality also keeps m.arity within the values[3]
        // array below.
        if (static_cast<int>(args.size()) != m.arity) {
            detail = fmt::format("'{}' takes {} arguments, got {}", m.name, m.arity, args.size());
            return false;
        }
        std::vector<Boxed> boxes;
        Value values[3];
        for (int i = 0; i < m.arity; ++i) {
            // Created with the parameter's own type first, then filled from JSON, so a mismatch is
            // caught by readJson before the operation is invoked.
            boxes.emplace_back(*m.args[i]);
            JsonReader reader;
            if (!readJson(boxes.back().value(), args[static_cast<size_t>(i)], reader, "/args/" + std::to_string(i))) {
                detail = fmt::format("argument {}: {}", i,
                                     reader.errors.empty() ? "unusable" : reader.errors.front().message);
                return false;
            }
            values[i] = boxes.back().value();
        }
        // An empty result means the operation returned nothing, and the detail then says just
        // "called".
        Boxed result = m.invoke(m, t.methodSelf, values);
        detail = result ? "returned " + dumpJson(toJson(result.value())) : "called";
        return true;
    }

    // Converts the JSON completely before touching the target, so a value that cannot be read
    // leaves the field as it was.
    bool set(const json& s, std::string& detail) {
        RefTarget t;
        if (!resolveRef(app_, s["set"].get<std::string>(), t, detail)) return false;
        if (!t.value) {
            detail = "a set needs a field, not an object";
            return false;
        }
        // `keep` holds values that property accessors returned along the path. Writing to a part
        // of one would alter that temporary and never reach the game, so the step fails instead of
        // seeming to work.
        if (!t.isMember && !t.keep.empty()) {
            detail = "cannot set a part of a value read through an accessor; set the whole value";
            return false;
        }
        Boxed box(*t.value.type);
        JsonReader reader;
        if (!readJson(box.value(), s["value"], reader, "/value")) {
            detail = reader.errors.empty() ? "unusable value" : reader.errors.front().message;
            return false;
        }
        // A named field or property goes through writeMember, which can refuse with a reason.
        // Other targets, such as a list element, have no member record and are copied over in
        // place.
        if (t.isMember) {
            if (!writeMember(t.member, box.value(), &detail)) return false;
        } else {
            t.value.type->copy(t.value.ptr, box.value().ptr);
        }
        // Shows the converted value that was handed over, not one read back from the target.
        detail = "set to " + dumpJson(toJson(box.value()));
        return true;
    }

    App& app_;
    double frameSeconds_;
    LogCapture& logs_;
    // Counts over the whole file and is never reset between steps; "until" measures its own span
    // by remembering the value it started from.
    int64_t frames_ = 0;
    int64_t maxStepFrames_, maxScenarioFrames_;
    bool realTime_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

// Has the same keys as the report of a finished run, with no steps and 0 frames, plus "errors". An
// entry reads like "a.json:/steps/2: a step is an object".
json invalidReport(const fs::path& file, const std::vector<Invalid>& problems) {
    json errs = json::array();
    for (auto& p : problems) errs.push_back(fmt::format("{}:{}: {}", printable(file.string(), 1000), p.where, p.what));
    return {{"passed", false}, {"frames", 0}, {"steps", json::array()}, {"errors", errs}};
}

fs::path makeTempDir() {
    std::string tmpl = (fs::temp_directory_path() / "motostunt-scenario-XXXXXX").string();
    // mkdtemp replaces the X's in place and creates the folder, so it needs a writable buffer and
    // the name is known only afterwards. An empty path signals failure.
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
}

}  // namespace

// Invalid means the scenario could not be started as written; Failed means that setup or a step
// went wrong. `report` is filled on each of these returns. The order below matters: global state
// is reset, then files, preferences and overrides are put in place, and only then is the App
// built.
ScenarioStatus runScenarioFile(const fs::path& file, const ScenarioRunOptions& options, json& report) {
    json doc;
    {
        const JsonLimits limits;
        std::error_code ec;
        // Refuses an oversized file before reading it into memory. If the size cannot be found,
        // the code goes on and lets opening or parsing decide.
        if (const auto size = fs::file_size(file, ec); !ec && size > limits.maxBytes) {
            report = invalidReport(
                file, {{"", fmt::format("a file of {} bytes is over the limit of {}", size, limits.maxBytes)}});
            return ScenarioStatus::Invalid;
        }
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            report = invalidReport(file, {{"", "cannot be read"}});
            return ScenarioStatus::Invalid;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        if (std::string why; !parseJson(ss.str(), doc, why, limits)) {
            report = invalidReport(file, {{"", why}});
            return ScenarioStatus::Invalid;
        }
    }
    std::vector<Invalid> problems;
    // Nothing has been changed in the process up to this point, so an invalid file leaves no
    // trace.
    validateFile(doc, problems);
    if (!problems.empty()) {
        report = invalidReport(file, problems);
        return ScenarioStatus::Invalid;
    }
    // Each file starts from the same state, however many ran before it in this process.
    resetGlobalState();
    // Falls back to an empty object, so the lookups below need no separate case for a scenario
    // without options.
    const json opts = doc.value("options", json::object());
    const double frameSeconds = opts.value("frame_seconds", 1.0 / 60.0);

    // A fresh data folder per file, unless one is given.
    fs::path temp;
    if (options.dataDir) {
        // `temp` stays empty on this path, which keeps Cleanup from deleting a folder the caller
        // supplied.
        setDataDir(*options.dataDir);
    } else {
        temp = makeTempDir();
        if (temp.empty()) {
            report = invalidReport(file, {{"", "cannot create a temporary data folder"}});
            return ScenarioStatus::Invalid;
        }
        setDataDir(temp);
    }
    // Runs on each return from here on. It is declared before the log capture and the App, so it
    // is destroyed after them and the folder outlives the App. The error_code form of remove_all
    // keeps a failed delete from throwing out of the destructor.
    struct Cleanup {
        fs::path temp;
        ~Cleanup() {
            setDataDir({});
            std::error_code ec;
            if (!temp.empty()) fs::remove_all(temp, ec);
        }
    } cleanup{temp};

    // Created before setup and the start scene, so expect_log can also see lines logged while
    // those ran.
    LogCapture logs;
    json steps = json::array();
    bool passed = true;
    std::string setupError;
    // A failed write does not stop the setup; the message is kept and ends the run before the
    // first step. If several things fail, the last message is the one reported.
    if (auto f = doc.find("files"); f != doc.end())
        for (auto it = f->begin(); it != f->end(); ++it) {
            std::string err;
            if (!writeDataFile(it.key(), it->is_string() ? it->get<std::string>() : dumpJson(*it), &err))
                setupError = fmt::format("files/{}: {}", it.key(), err);
        }
    if (auto p = doc.find("prefs"); p != doc.end())
        for (auto it = p->begin(); it != p->end(); ++it) {
            // Integers must be tested before is_number(), which is true for them as well and would
            // send them to setFloat.
            if (it->is_number_integer()) Preferences::setInt(it.key(), it->get<int>());
            else if (it->is_boolean()) Preferences::setInt(it.key(), it->get<bool>() ? 1 : 0);
            else if (it->is_number()) Preferences::setFloat(it.key(), it->get<float>());
            else Preferences::setString(it.key(), it->get<std::string>());
        }
    auto& drivers = scenarioDrivers();
    // The caller's setting wins over the scenario's own. With neither, the hook is not called.
    const std::optional<int> memory = options.memoryMB             ? options.memoryMB
                                      : opts.contains("memory_mb") ? std::optional<int>(opts["memory_mb"].get<int>())
                                                                   : std::nullopt;
    if (memory) {
        if (drivers.setMemoryMB) drivers.setMemoryMB(*memory);
        else setupError = "options/memory_mb: this build cannot override the memory size";
    }
    if (options.offline || opts.contains("online")) {
        // The caller's `offline` beats "online": true in the file. When neither is given,
        // reachability is left alone.
        const bool online = !options.offline && opts.value("online", true);
        if (drivers.setOnline) drivers.setOnline(online);
        else setupError = "options/online: this build cannot override network reachability";
    }
    // The caller's seed comes first, then the file's, then 1. The fixed fallback gives runs
    // without a seed the same starting point.
    Random::seed(options.seed ? *options.seed : opts.value("seed", uint64_t{1}));

    // Receives every option, including those handled here such as "seed" and "memory_mb", so the
    // hook has to tolerate names that are not its own.
    if (drivers.applyOption)
        for (auto it = opts.begin(); it != opts.end(); ++it) drivers.applyOption(it.key(), it.value());
    App app;
    // Must come before the start scene is looked up, so that scenes registered by this callback
    // can be found.
    if (options.setupApp) options.setupApp(app);
    Runner runner(app, frameSeconds, logs, options.maxStepFrames, options.maxScenarioFrames, options.realTime);
    if (auto s = doc.find("start"); s != doc.end() && setupError.empty()) {
        const std::string name = s->get<std::string>();
        // Counted as Invalid and not Failed, because the file names something that does not exist;
        // it is tested this late because only the App knows its scenes.
        if (app.sceneIndex(name) < 0) {
            report = invalidReport(file, {{"/start", fmt::format("no scene '{}'", name)}});
            return ScenarioStatus::Invalid;
        }
        if (!app.loadSceneNow(name)) setupError = fmt::format("start: scene '{}' did not start (see the log)", name);
    }
    // Covers each setup error gathered above. No step runs, `atEnd` is not called, and the report
    // carries a single "error" string, not the "errors" list.
    if (!setupError.empty()) {
        report = {{"passed", false}, {"frames", 0}, {"steps", steps}, {"error", setupError}};
        return ScenarioStatus::Failed;
    }
    const json& list = doc["steps"];
    for (size_t i = 0; i < list.size(); ++i) {
        const json& s = list[i];
        const std::string kind = kindOf(s);
        std::string detail;
        if (options.beforeStep) options.beforeStep(s);
        const bool ok = runner.run(s, kind, detail);
        // A failed step does not end the run: later steps still execute and are reported, so they
        // may act on the state the failure left behind.
        passed &= ok;
        steps.push_back({{"index", i},
                         {"kind", kind},
                         {"label", s.contains("label") ? s["label"] : json(nullptr)},
                         {"ok", ok},
                         {"detail", detail}});
    }
    report = {{"passed", passed}, {"frames", runner.frames()}, {"steps", steps}};
    // Called while the App is still alive and after the report is complete, whether or not the
    // steps passed.
    if (options.atEnd) options.atEnd(app);
    return passed ? ScenarioStatus::Passed : ScenarioStatus::Failed;
}

}  // namespace engine
