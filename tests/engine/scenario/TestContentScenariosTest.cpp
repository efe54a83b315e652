// The scenario files of the test scenes (tests/content/scenarios), run over the test content with
// the executable's own start-up: each must pass, and each `.fail.json` must fail a check (not be
// refused as invalid). The scenes use the tests' Probe, so they live outside the shipped content.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "engine/core/App.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Paths.h"
#include "engine/scenario/ScenarioRunner.h"

namespace {

namespace fs = std::filesystem;

const fs::path kTestContent = fs::path(MOTOSTUNT_SOURCE_DIR) / "tests/content";

std::vector<std::string> scenarioFiles() {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(kTestContent / "scenarios"))
        if (e.path().extension() == ".json") out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class TestContentScenario : public ::testing::TestWithParam<std::string> {};

TEST_P(TestContentScenario, RunsAsItsNameSays) {
    app::registerEverything();
    engine::setContentDir(kTestContent);
    engine::clearContentCache();
    engine::ScenarioRunOptions options;
    options.setupApp = [](engine::App& app) { app::setupApp(app, true); };
    nlohmann::json report;
    const engine::ScenarioStatus status =
        engine::runScenarioFile(kTestContent / "scenarios" / GetParam(), options, report);
    const bool shouldFail = GetParam().ends_with(".fail.json");
    EXPECT_EQ(status, shouldFail ? engine::ScenarioStatus::Failed : engine::ScenarioStatus::Passed) << report.dump(2);
}

INSTANTIATE_TEST_SUITE_P(Files, TestContentScenario, ::testing::ValuesIn(scenarioFiles()), [](const auto& info) {
    std::string n = info.param.substr(0, info.param.find('.'));
    for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return n;
});

}  // namespace
