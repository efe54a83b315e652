/*
 * Writes scenario files as JSON text, runs them through runScenarioFile and checks the returned
 * status and the JSON report. The temporary content folder holds one scene, S, whose object P
 * carries a Probe that the steps read and call through paths such as /P#Probe.count. An Invalid
 * file is judged by report["errors"]; a run that Failed or Passed is judged by report["steps"],
 * where each step has its own "ok" and, on failure, a "detail" that says why.
 */
#include "engine/scenario/ScenarioRunner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/App.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/JsonParse.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "tests/support/TempContentDir.h"

using namespace engine;
using nlohmann::json;

namespace {

// GoogleTest builds a new fixture for each test, so limits that one test changes in options do not
// reach the next.
class ScenarioRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerCoreComponents();
        content.put("scenes/index.json", R"({"scenes": ["S"]})");
        // The count of 2 is the starting value that the checks below build on.
        content.put("scenes/S.json",
                    R"({"objects": [{"name": "P", "components": [{"type": "Probe", "fields": {"count": 2}}]}]})");
        file = content.path() / "case.json";
        // The runner calls this for the App it sets up, which makes S known there; without it
        // "start": "S" would be refused as "Nowhere" is.
        options.setupApp = [](App& app) {
            std::vector<ContentError> errors;
            registerContentScenes(app, errors);
        };
    }
    ScenarioStatus run(const std::string& text, json& report) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the runner opens the file. Opening it also empties the file, so nothing of an
        // earlier case remains.
        std::ofstream(file) << text;
        return runScenarioFile(file, options, report);
    }
    testsupport::TempContentDir content;
    std::filesystem::path file;
    ScenarioRunOptions options;
};

TEST_F(ScenarioRunnerTest, InvalidFilesAreRefusedBeforeAnythingRuns) {
    // Errors that name a place begin with a JSON pointer to it. A slash inside a key is written ~1
    // there, so the key "../evil" appears as /files/..~1evil.
    struct Case {
        const char* text;
        const char* error;  // a part of the first error
    } cases[] = {
        {"{", "invalid JSON"},
        {R"({"steps": [{"frames": 1, "press": "A"}]})", "/steps/0: a step needs exactly one kind"},
        {R"({"steps": [{"jump": 1}]})", "/steps/0: a step needs exactly one kind"},
        {R"({"steps": [{"frames": -1}]})", "/steps/0: 'frames': a whole number of frames >= 0"},
        {R"({"steps": [{"until": {"expect_scene": "S"}}]})", "needs \"timeout\""},
        {R"({"steps": [{"until": {"frames": 1}, "timeout": 1}]})", "/steps/0/until: \"until\" needs a check"},
        {R"({"steps": [{"expect": "/P#Probe.count", "eq": 1, "gt": 0}]})", "needs exactly one of eq"},
        {R"({"steps": [{"expect": "/P", "eq": 1, "colour": 2}]})", "/steps/0/colour: unknown key 'colour'"},
        {R"({"steps": [{"expect_file": "../x", "exists": true}]})", "a plain file name in the data folder"},
        {R"({"steps": [{"screenshot": "../x.png"}]})", "'screenshot': a plain file name"},
        {R"({"steps": [{"screenshot": "/tmp/x.png"}]})", "'screenshot': a plain file name"},
        {R"({"options": {"fps": 60}, "steps": []})", "/options/fps: unknown option 'fps'"},
        {R"({"files": {"../evil": "x"}, "steps": []})", "/files/..~1evil: not a plain file name"},
        {R"({"start": "Nowhere", "steps": []})", "/start: no scene 'Nowhere'"},
        {R"({"steps": {}})", "needs a \"steps\" array"},
    };
    for (auto& c : cases) {
        json report;
        EXPECT_EQ(run(c.text, report), ScenarioStatus::Invalid) << c.text;
        // A missing "errors" reads as null, which counts as empty too, so the test stops here
        // before errors[0] is taken as a string.
        ASSERT_FALSE(report["errors"].empty()) << c.text;
        EXPECT_NE(report["errors"][0].get<std::string>().find(c.error), std::string::npos) << report["errors"][0];
        EXPECT_EQ(report["passed"], false);
    }
}

// A failed step does not end the run: the third step fails, yet Add still raises the count from 2
// to 5 and the fifth step sees it. That step also shows that a path works without its leading
// slash.
TEST_F(ScenarioRunnerTest, ReportsEveryStepAndFailsOnAnyFailedCheck) {
    json report;
    EXPECT_EQ(run(R"({"start": "S", "steps": [
        {"frames": 3, "label": "warm up"},
        {"expect": "/P#Probe.count", "eq": 2},
        {"expect": "/P#Probe.count", "gt": 5, "label": "wrong on purpose"},
        {"call": "/P#Probe.Add", "args": [3]},
        {"expect": "P#Probe.count", "eq": 5},
        {"call": "/P#Probe.Add", "args": []},
        {"set": "/P#Probe.nothing", "value": 1},
        {"until": {"expect": "/P#Probe.updateCount", "ge": 1000}, "timeout": 0.1}]})",
                  report),
              ScenarioStatus::Failed);
    EXPECT_EQ(report["passed"], false);
    const json& s = report["steps"];
    // The size must hold before the indexing below, since reading past the end of a const json
    // array is undefined.
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(s[0]["label"], "warm up");
    EXPECT_EQ(s[0]["kind"], "frames");
    EXPECT_TRUE(s[1]["ok"]);
    EXPECT_FALSE(s[2]["ok"]);
    EXPECT_EQ(s[2]["detail"], "actual 2 gt 5");
    EXPECT_TRUE(s[3]["ok"]);
    EXPECT_TRUE(s[4]["ok"]);
    EXPECT_EQ(s[5]["detail"], "'Add' takes 1 arguments, got 0");
    EXPECT_EQ(s[6]["detail"], "Probe has no field 'nothing'");
    EXPECT_FALSE(s[7]["ok"]);
    // rfind with position 0 tests only the beginning, so the text after the time may vary.
    EXPECT_EQ(s[7]["detail"].get<std::string>().rfind("timed out after 0.1 s", 0), 0u);
    // 3 frames, then the until runs 6 frames (0.1 s at 1/60 s) before it gives up.
    EXPECT_EQ(report["frames"], 9);
}

// A log check counts the lines that contain its text: "Bike watchdog" with a count of 0 must see
// "Bike watchdog: runaway spin; put back" (an exact match never did, so such checks always passed).
TEST_F(ScenarioRunnerTest, LogChecksCountLinesContainingTheText) {
    json report;
    EXPECT_EQ(run(R"({"start": "S", "steps": [
        {"call": "/P#Probe.Say", "args": ["Bike watchdog: runaway spin; put back"]},
        {"call": "/P#Probe.Say", "args": ["Bike watchdog started"]},
        {"expect_log": "Bike watchdog", "count": 0},
        {"expect_log": "Bike watchdog", "count": 2},
        {"expect_log": "Bike watchdog", "level": "info", "count": 2},
        {"expect_log": "runaway spin"},
        {"expect_log": "Bike watchdog: runaway spin; put back", "level": "warning"}]})",
                  report),
              ScenarioStatus::Failed);
    const json& s = report["steps"];
    ASSERT_EQ(s.size(), 7u);
    // Both lines said above contain the text, so a count of 0 must fail with 2 seen.
    EXPECT_FALSE(s[2]["ok"]);
    EXPECT_EQ(s[2]["detail"], "seen 2 times");
    EXPECT_TRUE(s[3]["ok"]);
    EXPECT_TRUE(s[4]["ok"]);
    EXPECT_TRUE(s[5]["ok"]);
    // The text matches a whole line, but Say logs at info level, as the fifth step shows, so no
    // warning is found.
    EXPECT_FALSE(s[6]["ok"]);
}

// Files that once ran forever, passed after 0 frames, or threw out of the runner.
TEST_F(ScenarioRunnerTest, HostileFilesFailAStepThatSaysWhyOrAreRefused) {
    // Low limits keep the test short and make the numbers easy to follow: three steps of 50 frames
    // each respect the step limit, but the third would bring the total to 150 and is stopped at
    // 120.
    options.maxStepFrames = 50;
    options.maxScenarioFrames = 120;
    // The numbers sit where a conversion would go wrong: 1e308 s at 60 frames per second overflows
    // a double, 9223372036854775807 is the largest signed 64-bit integer, 1e39 is beyond a float,
    // and 4294967296 is 2^32, which becomes 0 in 32 bits. The stray byte \xff follows the 11
    // characters {"steps": [ and so stands in column 12.
    struct Case {
        const char* text;
        ScenarioStatus status;
        const char* detail;  // a part of the first failed step's detail, or of the first error
    } cases[] = {
        {R"({"steps": [{"seconds": 1e308}]})", ScenarioStatus::Failed, "over the limit of 50 frames for one step"},
        {R"({"options": {"frame_seconds": 1e-300}, "steps": [{"seconds": 1}]})", ScenarioStatus::Failed,
         "over the limit of 50 frames for one step"},
        {R"({"steps": [{"frames": 9223372036854775807}]})", ScenarioStatus::Failed, "over the limit of 50 frames"},
        {R"({"steps": [{"until": {"expect_scene": "Nowhere"}, "timeout": 1e300}]})", ScenarioStatus::Failed,
         "stopped after 50 frames, the limit of one step"},
        {R"({"steps": [{"frames": 50}, {"frames": 50}, {"frames": 50}]})", ScenarioStatus::Failed,
         "the scenario reached its limit of 120 frames"},
        {R"({"start": "S", "steps": [{"expect": "/P#Probe.enabled", "lt": 2}, {"expect": "/P#Probe.count", "gt": true}]})",
         ScenarioStatus::Passed, ""},
        {R"({"steps": [{"axis": "Horizontal", "value": 1e39}]})", ScenarioStatus::Invalid, "a number or null"},
        {R"({"steps": [{"pointer_down": [1e300, 0]}]})", ScenarioStatus::Invalid, "[x, y] in screen pixels"},
        {R"({"options": {"memory_mb": 4294967296}, "steps": []})", ScenarioStatus::Invalid, "megabytes"},
        {R"({"steps": [{"frames": 1e99999}]})", ScenarioStatus::Invalid, "number overflow parsing '1e99999'"},
        {"{\"steps\": [\xff]}", ScenarioStatus::Invalid, "invalid JSON at line 1, column 12"},
    };
    for (auto& c : cases) {
        json report;
        EXPECT_EQ(run(c.text, report), c.status) << c.text;
        // The report is printed as the executable prints it: invalid UTF-8 must not throw there.
        EXPECT_NO_THROW(dumpJson(report, 2)) << c.text;
        if (c.status == ScenarioStatus::Invalid) {
            ASSERT_FALSE(report["errors"].empty()) << c.text;
            EXPECT_NE(report["errors"][0].get<std::string>().find(c.detail), std::string::npos) << report["errors"][0];
            continue;
        }
        std::string detail;
        // Only the first failed step counts; for the three steps of 50 frames that is the third.
        for (const json& step : report["steps"])
            if (!step["ok"].get<bool>()) {
                detail = step["detail"];
                break;
            }
        EXPECT_NE(detail.find(c.detail), std::string::npos) << c.text << " -> " << dumpJson(report);
    }
}

TEST_F(ScenarioRunnerTest, FileChecksFollowKeysAndIndicesIntoTheJson) {
    json report;
    // A number in the path is an index from 0, so Levels.1 is the 7. Index 2 is one past the end,
    // the long one does not fit 64 bits and -1 is negative; each must be reported as absent
    // instead of throwing or wrapping round to an element.
    EXPECT_EQ(run(R"({"files": {"Save.json": "{\"Levels\": [3, 7]}"}, "steps": [
        {"expect_file": "Save.json", "json": "Levels.1", "eq": 7},
        {"expect_file": "Save.json", "json": "Levels.2", "eq": 7},
        {"expect_file": "Save.json", "json": "Levels.99999999999999999999999", "eq": 7},
        {"expect_file": "Save.json", "json": "Levels.-1", "eq": 7}]})",
                  report),
              ScenarioStatus::Failed);
    const json& s = report["steps"];
    ASSERT_EQ(s.size(), 4u);
    EXPECT_TRUE(s[0]["ok"]);
    for (int i : {1, 2, 3}) {
        EXPECT_FALSE(s[i]["ok"]) << i;
        EXPECT_NE(s[i]["detail"].get<std::string>().find("Save.json has no 'Levels."), std::string::npos) << s[i];
    }
}

TEST_F(ScenarioRunnerTest, SameFileSameReport) {
    const char* text =
        R"({"options": {"seed": 3}, "start": "S", "steps": [{"seconds": 0.5}, {"expect": "Time.time", "approx": 0.5}]})";
    // Both runs share one process, so time or random state left over from the first would show up
    // as a difference in the second.
    json a, b;
    EXPECT_EQ(run(text, a), ScenarioStatus::Passed);
    EXPECT_EQ(run(text, b), ScenarioStatus::Passed);
    EXPECT_EQ(a, b);
    // 0.5 s at 1/60 s per frame.
    EXPECT_EQ(a["frames"], 30);
}

}  // namespace
