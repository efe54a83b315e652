// A headless scenario run, the level set up and one frame played, opens none of the libraries that
// are loaded on demand: each costs milliseconds of relocation at every start, with everything it
// brings (SDL2 alone some forty client libraries). The dynamic loader's own record of the run,
// written by LD_DEBUG, is the witness.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDataDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Every file the loader opened while the program ran `args`, as its LD_DEBUG=files record.
std::string loaderRecord(const fs::path& dir, std::vector<std::string> args, int& status) {
    const fs::path record = dir / "loader";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("LD_DEBUG=files");
    env.push_back("LD_DEBUG_OUTPUT=" + record.string());
    env.push_back("SDL_VIDEODRIVER=offscreen");
    env.push_back("ALSOFT_DRIVERS=null");
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return {};
    waitpid(pid, &status, 0);
    std::ostringstream all;
    all << std::ifstream(record.string() + "." + std::to_string(pid)).rdbuf();
    return all.str();
}

TEST(StartupLibraries, AHeadlessScenarioRunOpensNoLibraryLoadedOnDemand) {
    testsupport::TempDataDir data;
    const fs::path dir = data.path();
    const fs::path scenario = dir / "start.json";
    std::ofstream(scenario) << R"({"options": {"memory_mb": 4096, "online": false},
                                   "steps": [{"load_scene": "GamePlay"}, {"frames": 1}]})";
    int status = -1;
    const std::string record =
        loaderRecord(dir, {MOTOSTUNT_EXE, "scenario", scenario.string(), "--data-dir", (dir / "save").string()}, status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the scenario run failed";
    ASSERT_NE(record.find("libstdc++"), std::string::npos) << "no loader record:\n" << record;
    for (const char* library : {"libSDL2", "libepoxy", "libopenal", "libcurl", "libnotify", "libX11", "libpulse"})
        EXPECT_EQ(record.find(library), std::string::npos) << library << " was loaded:\n" << record;
}

}  // namespace
