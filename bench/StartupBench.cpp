// How soon a scenario run gets going: the motostunt program next to this benchmark, started as a
// new process on a scenario that loads GamePlay and runs one frame, so the figure holds what a
// player's or a test's start pays: loading and linking the program, registration, content
// parsing, the level's set-up and the first frame. Wall time and the child's CPU time, median of
// the runs (a busy machine stretches wall time far more than CPU time). Two shorter starts split
// the figure: `version` is the program loaded, linked and gone (the dynamic loader, static
// set-up, exit); `no_scene` adds registration, the scene index and one empty frame; `GamePlay`
// minus `no_scene` is the level's content and set-up.
//
//   motostunt_bench --benchmark_filter=Startup
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double childCpuMs() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) * 1e-3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

enum class Start { Version, NoScene, GamePlay };

void BM_ScenarioStartup(benchmark::State& state, Start start) {
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "motostunt";
    if (!fs::exists(program)) {
        state.SkipWithError("no motostunt program next to the benchmark");
        return;
    }
    const fs::path dir = fs::temp_directory_path() / ("motostunt-startup-" + std::to_string(::getpid()));
    fs::create_directories(dir / "data");
    const fs::path file = dir / "start.json";
    if (start == Start::GamePlay)
        std::ofstream(file) << R"({"options": {"memory_mb": 4096, "online": false},
                                  "steps": [{"load_scene": "GamePlay"}, {"frames": 1}]})";
    else std::ofstream(file) << R"({"options": {"memory_mb": 4096, "online": false}, "steps": [{"frames": 1}]})";
    const std::string dataDir = (dir / "data").string();
    std::vector<std::string> args{program.string(), "scenario", file.string(), "--data-dir", dataDir};
    if (start == Start::Version) args = {program.string(), "--version"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);

    std::vector<double> wall, cpu;
    for (auto _ : state) {
        const double cpu0 = childCpuMs();
        const auto t0 = Clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start motostunt");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        cpu.push_back(childCpuMs() - cpu0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the start-up scenario failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&quiet);
    fs::remove_all(dir);
    state.counters["wallMsMedian"] = median(wall);
    state.counters["cpuMsMedian"] = median(cpu);
}

}  // namespace

BENCHMARK_CAPTURE(BM_ScenarioStartup, version, Start::Version)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ScenarioStartup, no_scene, Start::NoScene)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ScenarioStartup, GamePlay, Start::GamePlay)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
