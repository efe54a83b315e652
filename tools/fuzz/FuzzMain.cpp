// motostunt_fuzz: a seeded mutation fuzzer over every reader of outside bytes.
//
//   motostunt_fuzz [--runs N] [--seconds S] [--jobs J] [--seed S] [--target NAME] [--timeout S] [--out DIR]
//   motostunt_fuzz --replay TARGET FILE...
//
// Iteration i of a run is fully decided by (seed, i): which target, which seed file, which
// mutations. Workers are forked children (at most 4: the machine is shared), each taking every
// J-th iteration; a worker that dies (a crash, an escaped exception, a sanitizer report) or
// spends longer than the timeout on one input is counted, its input is rebuilt from (seed, i) and
// written to the output folder (crash-TARGET-i@FILE, see findingName), and a new worker goes
// on after it. Exit status 0 when every input ran clean.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "tools/fuzz/FuzzTargets.h"
#include "tools/fuzz/Mutator.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kMaxJobs = 4;
// WorkerSlot::clean is indexed by a target's position in fuzz::targets(), so this must be at least
// the length of that list, which has 13 entries now. Adding a seventeenth target means raising it
// first.
constexpr int kMaxTargets = 16;

struct Options {
    uint64_t runs = 100000;
    double seconds = 0;  // 0: no time limit
    int jobs = 1;
    uint64_t seed = 1;
    std::string target;   // empty: every target, by weight
    double timeout = 10;  // (s) per input
    fs::path out = "fuzz-findings";
    std::string source = MOTOSTUNT_SOURCE_DIR;
};

// Shared between the parent and its workers (an anonymous shared mapping).
struct WorkerSlot {
    std::atomic<int64_t> current{-1};   // the iteration being run, -1 between inputs
    std::atomic<int64_t> startedNs{0};  // when it began (steady clock)
    // Inputs that returned normally, by target index. The counts live in the shared mapping, so
    // they outlast a worker that dies, and its replacement goes on adding to the same slot.
    std::atomic<uint64_t> clean[kMaxTargets];
};

// The steady clock counts from the same origin in parent and child, so the parent may subtract a
// stamp that a worker took.
int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Filled by main before the first fork and not changed afterwards. Parent and workers therefore
// hold equal copies, which is what lets the parent rebuild a dead worker's input.
struct Plan {
    const std::vector<fuzz::Target>* targets;
    // Indexed like *targets, with an entry even for targets that take no part, so one index serves
    // both lists.
    std::vector<std::vector<fuzz::Seed>> seeds;  // per target
    std::vector<int> chosen;                     // indices of the targets taking part
    int totalWeight = 0;
};

struct Input {
    int target;
    size_t seed;
    std::string text;
};

// Depends on nothing but the plan, the run seed and i. The order of the draws is part of the
// result: target, seed, splice partner, then whatever mutate() takes. Adding or moving a draw
// makes the same (seed, i) yield another input, and so does changing the chosen targets or their
// seeds.
Input inputFor(const Plan& plan, uint64_t runSeed, uint64_t i) {
    fuzz::Rng rng(fuzz::mix(runSeed, i));
    int pick = static_cast<int>(rng.below(static_cast<uint64_t>(plan.totalWeight)));
    int target = plan.chosen.front();
    // Weighted choice: subtract each weight until the pick goes negative. With scene at 20
    // followed by prefab at 30, a pick of 19 becomes -1 and takes scene, while 25 becomes 5, then
    // -25, and takes prefab.
    for (int t : plan.chosen) {
        pick -= (*plan.targets)[static_cast<size_t>(t)].weight;
        if (pick < 0) {
            target = t;
            break;
        }
    }
    const auto& seeds = plan.seeds[static_cast<size_t>(target)];
    // The seed list can't be empty here, since main chooses just the targets that have seeds. Both
    // draws may land on the same seed, in which case a splice copies from the text's own original.
    const size_t s = static_cast<size_t>(rng.below(seeds.size()));
    const size_t other = static_cast<size_t>(rng.below(seeds.size()));
    return {target, s, fuzz::mutate(seeds[s].text, seeds[other].text, rng)};
}

// Body of a forked child. It runs first, first + jobs, first + 2 * jobs and so on, and reports
// through its slot alone. It must not return, or the child would carry on with the parent's
// polling loop.
[[noreturn]] void workerMain(const Plan& plan, const Options& o, WorkerSlot& slot, uint64_t first,
                             Clock::time_point end) {
    fuzz::prepare(o.source);  // a private content copy and data folder per process
    for (uint64_t i = first; i < o.runs; i += static_cast<uint64_t>(o.jobs)) {
        if (o.seconds > 0 && Clock::now() >= end) break;
        // Built before the slot is marked busy, so the time spent mutating doesn't count towards
        // the timeout.
        Input in = inputFor(plan, o.seed, i);
        // The stamp goes in before the iteration number. The parent reads them the other way
        // round, so once it sees i, the start time belongs to i or later. Swapped, a new input
        // could be judged by the previous one's start and killed as a hang.
        slot.startedNs = nowNs();
        slot.current = static_cast<int64_t>(i);
        const fuzz::Target& t = (*plan.targets)[static_cast<size_t>(in.target)];
        t.run(plan.seeds[static_cast<size_t>(in.target)][in.seed].file, in.text);
        slot.current = -1;
        slot.clean[in.target].fetch_add(1);
    }
    fuzz::cleanUp();
    // _exit skips the stdio flush and the exit handlers inherited from the parent, so buffered
    // output has to be pushed out by hand.
    std::fflush(nullptr);
    _exit(0);
}

// Runs in the parent, which never received the input from the dead worker: it computes it again
// with inputFor. `counts` is the crash or the hang tally, indexed by target.
void saveFinding(const Plan& plan, const Options& o, const char* kind, uint64_t i, std::vector<uint64_t>& counts) {
    Input in = inputFor(plan, o.seed, i);
    const fuzz::Target& t = (*plan.targets)[static_cast<size_t>(in.target)];
    ++counts[static_cast<size_t>(in.target)];
    fs::create_directories(o.out);
    const fs::path file =
        o.out / fuzz::findingName(kind, t.name, i, plan.seeds[static_cast<size_t>(in.target)][in.seed].file);
    std::ofstream(file, std::ios::binary) << in.text;
    std::fprintf(stderr, "fuzz: %s in %s (seed file %s): %s\n", kind, t.name,
                 plan.seeds[static_cast<size_t>(in.target)][in.seed].file.c_str(), file.c_str());
}

// Runs the files one after another in this very process, with no fork and no timeout, so a crash
// ends the program at the file that caused it and a hang stays until interrupted.
int replay(const Options& o, const std::string& targetName, const std::vector<std::string>& files) {
    const fuzz::Target* t = fuzz::findTarget(targetName);
    if (!t) {
        std::fprintf(stderr, "motostunt_fuzz: no target '%s'\n", targetName.c_str());
        return 2;
    }
    fuzz::prepare(o.source);
    engine::log::setConsole(true);  // a replay is for reading what the reader said
    const std::vector<fuzz::Seed> seeds = t->seeds();
    for (const std::string& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        // A finding's name says which file it stood in for; any other file stands in for the first seed.
        std::string standsFor = fuzz::standsFor(fs::path(f).filename().string());
        t->run(standsFor.empty() ? seeds.front().file : standsFor, ss.str());
        std::printf("%s: ran clean\n", f.c_str());
    }
    fuzz::cleanUp();
    return 0;
}

bool parseArgs(int argc, char** argv, Options& o, std::string& replayTarget, std::vector<std::string>& replayFiles) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Consumes the following argument, or gives an empty string at the end of the line. A
        // trailing --jobs thus reads as 0 and is turned down by the range check below.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--runs") o.runs = std::strtoull(value().c_str(), nullptr, 10);
        else if (a == "--seconds") o.seconds = std::atof(value().c_str());
        else if (a == "--jobs") o.jobs = std::atoi(value().c_str());
        else if (a == "--seed") o.seed = std::strtoull(value().c_str(), nullptr, 10);
        else if (a == "--target") o.target = value();
        else if (a == "--timeout") o.timeout = std::atof(value().c_str());
        else if (a == "--out") o.out = value();
        else if (a == "--source") o.source = value();
        else if (a == "--replay") {
            // Takes the whole rest of the line as file names, so other options must come before
            // --replay.
            replayTarget = value();
            while (i + 1 < argc) replayFiles.push_back(argv[++i]);
        } else {
            std::fprintf(stderr, "motostunt_fuzz: unknown argument '%s' (see the opening comment of FuzzMain.cpp)\n",
                         a.c_str());
            return false;
        }
    }
    if (o.jobs < 1 || o.jobs > kMaxJobs) {
        std::fprintf(stderr, "motostunt_fuzz: --jobs is 1 to %d (the machine is shared)\n", kMaxJobs);
        return false;
    }
    // Written as a negated comparison so that NaN, which atof accepts, is refused along with zero
    // and negative values.
    if (!(o.timeout > 0)) {
        std::fprintf(stderr, "motostunt_fuzz: --timeout is seconds above 0\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string replayTarget;
    std::vector<std::string> replayFiles;
    if (!parseArgs(argc, argv, o, replayTarget, replayFiles)) return 2;
    if (!replayTarget.empty()) return replay(o, replayTarget, replayFiles);

    // The parent prepares once for two reasons: the seed functions need the folders, and the type
    // registration done here is inherited by every fork.
    fuzz::prepare(o.source);
    Plan plan;
    plan.targets = &fuzz::targets();
    for (size_t t = 0; t < plan.targets->size(); ++t) {
        const fuzz::Target& target = (*plan.targets)[t];
        plan.seeds.push_back(target.seeds());
        if ((o.target.empty() || o.target == target.name) && !plan.seeds.back().empty()) {
            plan.chosen.push_back(static_cast<int>(t));
            plan.totalWeight += target.weight;
        }
    }
    fuzz::cleanUp();
    if (plan.chosen.empty()) {
        std::fprintf(stderr, "motostunt_fuzz: no target '%s'\n", o.target.c_str());
        return 2;
    }

    auto* slots = static_cast<WorkerSlot*>(
        mmap(nullptr, sizeof(WorkerSlot) * kMaxJobs, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (slots == MAP_FAILED) {
        std::perror("motostunt_fuzz: mmap");
        return 2;
    }
    // The mapping starts as zero bytes, and a zero in `current` would mean that iteration 0 is
    // running. Constructing the slots sets it to -1.
    for (int w = 0; w < kMaxJobs; ++w) new (&slots[w]) WorkerSlot();

    const auto end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
    std::vector<pid_t> pids(static_cast<size_t>(o.jobs), -1);
    auto spawn = [&](int w, uint64_t first) {
        // Text still buffered at the fork would exist in both processes and be printed twice, once
        // by the child's own flush.
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) workerMain(plan, o, slots[w], first, end);
        pids[static_cast<size_t>(w)] = pid;
    };
    // Worker w starts at iteration w. With 3 jobs, worker 1 takes 1, 4, 7 and so on, so no
    // iteration is run twice.
    for (int w = 0; w < o.jobs; ++w) spawn(w, static_cast<uint64_t>(w));

    std::vector<uint64_t> crashes(plan.targets->size()), hangs(plan.targets->size());
    const int64_t timeoutNs = static_cast<int64_t>(o.timeout * 1e9);
    int running = o.jobs;
    while (running > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (int w = 0; w < o.jobs; ++w) {
            pid_t& pid = pids[static_cast<size_t>(w)];
            if (pid < 0) continue;
            WorkerSlot& slot = slots[w];
            const int64_t current = slot.current.load();
            int status = 0;
            const pid_t done = waitpid(pid, &status, WNOHANG);
            bool hung = false;
            if (done == 0) {
                // The clock applies just while an input is running. A worker busy in prepare() has
                // -1 in its slot and is left alone, however long the copying takes.
                if (current < 0 || nowNs() - slot.startedNs.load() < timeoutNs) continue;
                kill(pid, SIGKILL);
                // SIGKILL can't be caught, so this blocking wait ends soon, and it reaps the child
                // so that no zombie stays behind.
                waitpid(pid, &status, 0);
                hung = true;
            }
            pid = -1;
            if (!hung && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                --running;
                continue;
            }
            // Without an iteration number there is no input to rebuild and no place to resume
            // from, so this worker is not replaced.
            if (current < 0) {
                std::fprintf(stderr, "fuzz: a worker died between inputs (status %d)\n", status);
                --running;
                continue;
            }
            saveFinding(plan, o, hung ? "hang" : "crash", static_cast<uint64_t>(current), hung ? hangs : crashes);
            // The dead worker left its iteration in the slot. Kept there, it would make the
            // replacement look as if it had been running that input since the old start time, and
            // the parent could kill it during prepare().
            slot.current = -1;
            // Skips the failed input and stays on the same stride: with 3 jobs, a worker that dies
            // at 7 is followed by one starting at 10.
            const uint64_t next = static_cast<uint64_t>(current) + static_cast<uint64_t>(o.jobs);
            if (next < o.runs && !(o.seconds > 0 && Clock::now() >= end)) spawn(w, next);
            else --running;
        }
    }

    uint64_t clean = 0, crashed = 0, hung = 0;
    std::printf("%-10s %10s %8s %6s\n", "target", "clean", "crashes", "hangs");
    for (int t : plan.chosen) {
        uint64_t n = 0;
        for (int w = 0; w < o.jobs; ++w) n += slots[w].clean[t].load();
        std::printf("%-10s %10llu %8llu %6llu\n", (*plan.targets)[static_cast<size_t>(t)].name,
                    static_cast<unsigned long long>(n),
                    static_cast<unsigned long long>(crashes[static_cast<size_t>(t)]),
                    static_cast<unsigned long long>(hangs[static_cast<size_t>(t)]));
        clean += n;
        crashed += crashes[static_cast<size_t>(t)];
        hung += hangs[static_cast<size_t>(t)];
    }
    std::printf("%-10s %10llu %8llu %6llu   (seed %llu)\n", "all", static_cast<unsigned long long>(clean),
                static_cast<unsigned long long>(crashed), static_cast<unsigned long long>(hung),
                static_cast<unsigned long long>(o.seed));
    return crashed + hung == 0 ? 0 : 1;
}
