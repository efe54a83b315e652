#pragma once
// `motostunt scenario FILE.json`: a headless, deterministic run that drives input, taps UI objects,
// calls reflected operations, waits, and checks fields, logs, files and the current scene.
//
//   { "options": { "memory_mb": 4096, "online": false, "seed": 1, "frame_seconds": 0.016666667 },
//     "files":   { "SavedGame.json": "<text>" },   // written into the data folder first
//     "prefs":   { "IsFirsttime": 1 },             // preference values set first
//     "start":   "GamePlay",                       // scene loaded before the steps (optional)
//     "steps":   [ ... ] }
//
// The report: {"passed": bool, "frames": N, "steps": [{"index", "kind", "label", "ok", "detail"}]}.
// Exit status: 0 every check held, 1 a check failed, 2 the file is invalid.
#include <filesystem>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "engine/math/Math.h"

namespace engine {

class App;
class SceneObject;

// How the runner reaches the parts of the runtime that live in other modules. Defaults are
// installed for the modules that are linked in (see ScenarioDrivers.cpp); app/ may replace any.
// An empty function makes the steps that need it fail with a clear reason.
struct ScenarioDrivers {
    std::function<bool(const std::string&key)> pressKey, releaseKey;  // false: no key of that name
    // The first gamepad's button by its game-controller name ("a", "dpdown", "start"); false: no such button.
    std::function<bool(const std::string& button, bool down)> gamepadButton;
    std::function<void(const std::string& axis, std::optional<float> value)> forceAxis;
    std::function<void(Vec3 g)> setAcceleration;                                     // (g)
    std::function<void(int id, Vec2 screenPx)> pointerDown, pointerMove, pointerUp;  // origin bottom left
    // Presses and releases at the centre of a UI object; empty on success, else the reason.
    std::function<std::string(SceneObject& target)> tap;
    std::function<void(int megabytes)> setMemoryMB;
    std::function<void(bool online)> setOnline;
    // Writes a PNG of the current frame; false and a reason when it cannot.
    std::function<bool(const std::filesystem::path& file, std::string& error)> screenshot;
    // What looks broken in the current UI layout (engine/ui/LayoutCheck.h); empty when clean.
    std::function<std::vector<std::string>()> layoutProblems;
    // Options of other layers ("ads", "remote_config"): check gives nothing for an unknown key,
    // "" for a good value, else the reason; apply runs before the file's app is set up.
    std::function<std::optional<std::string>(const std::string& key, const nlohmann::json& value)> checkOption;
    std::function<void(const std::string& key, const nlohmann::json& value)> applyOption;
};
ScenarioDrivers& scenarioDrivers();
void installDefaultScenarioDrivers();

// Time bounds, so that no file runs forever: one step (`frames`, `seconds`, `until`) runs at most
// kMaxStepFrames frames, a whole file at most kMaxScenarioFrames; the step that meets a bound
// fails and its detail says which.
constexpr int64_t kMaxStepFrames = 36000;  // ten minutes at 60 frames a second
constexpr int64_t kMaxScenarioFrames = 6 * kMaxStepFrames;

enum class ScenarioStatus { Passed = 0, Failed = 1, Invalid = 2 };

struct ScenarioRunOptions {
    std::optional<std::filesystem::path> dataDir;  // else a fresh temporary folder per file
    std::optional<uint64_t> seed;                  // the command line's --seed wins over the file's
    std::optional<int> memoryMB;
    bool offline = false;
    // Frames keep pace with the wall clock, so a sound device hears (or a wave writer records) the
    // run as a player would; the checks and results are the same as without.
    bool realTime = false;
    // Prepares a fresh app: systems and scene registration (app/ passes its start-up here).
    std::function<void(App&)> setupApp;
    // Called with the app after the last step, before it goes (tests read the final state).
    std::function<void(App&)> atEnd;
    // Called before each step runs (a benchmark times one stretch of a file).
    std::function<void(const nlohmann::json& step)> beforeStep;
    // The time bounds above; the fuzzing harness runs with smaller ones.
    int64_t maxStepFrames = kMaxStepFrames;
    int64_t maxScenarioFrames = kMaxScenarioFrames;
};

// Runs one file. `report` receives the report (or {"passed": false, "error": ...} for an invalid file).
ScenarioStatus runScenarioFile(const std::filesystem::path& file, const ScenarioRunOptions& options,
                               nlohmann::json& report);

}  // namespace engine
