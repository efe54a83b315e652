/*
 * Wraps each reader as a pair of functions, one giving seed texts and one running the reader on a
 * mutant, and lists the pairs with their weights in targets(). All pairs share the paths held by
 * folders(), so prepare() has to run before any seed or run function, and cleanUp() ends that use.
 * Seeds come from the checkout, from literals or from the game's own writers, while mutants are
 * written under the private root or passed in memory. Errors that a reader reports are collected
 * and dropped, because rejecting bad input is a normal return. One process runs many inputs, so
 * the run functions reset the shared state they touch.
 */
#include "tools/fuzz/FuzzTargets.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Startup.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/App.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/DataFolder.h"
#include "engine/core/JsonParse.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Preferences.h"
#include "engine/core/Scene.h"
#include "engine/input/Bindings.h"
#include "engine/scenario/ScenarioRunner.h"
#include "game/records/ReplayFile.h"
#include "game/records/RideTrajectory.h"
#include "game/state/GameManager.h"
#include "game/state/SaveData.h"
#include "game/state/ZLT_SaveLoad.h"
#include "platform/ads/AdBehaviour.h"
#include "platform/remote/RemoteConfigService.h"

namespace fuzz {

namespace fs = std::filesystem;

namespace {

struct Folders {
    fs::path source;   // the checkout
    fs::path root;     // private folder of this process
    fs::path content;  // root/content: a copy of the shipped content
    fs::path data;     // root/data
};

// One set of paths per process. A forked worker inherits the parent's values and replaces them
// with its own when it calls prepare().
Folders& folders() {
    static Folders f;
    return f;
}

// Gives an empty string when the file can't be opened, so a caller can't tell a missing file from
// an empty one.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Every JSON file under content/<folder> (relative to content/), sorted so seeds are numbered the
// same on every machine.
std::vector<Seed> contentSeeds(const std::string& folder, const std::string& exclude = {}) {
    std::vector<Seed> out;
    // Seeds come from the checkout and not from the private copy, so a mutant that is swapped in
    // at the moment can't become a seed.
    const fs::path base = folders().source / "content";
    // With an error code, a missing folder ends the loop at once instead of throwing. The result
    // is an empty list, and main leaves a target without seeds out of the run.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(base / folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".json") continue;
        // This relative name is also the key that ContentSwap uses to find the file in the private
        // copy, and the name a finding carries.
        const std::string rel = fs::relative(it->path(), base).generic_string();
        if (rel == exclude) continue;
        out.push_back({rel, readFile(it->path())});
    }
    // Directory order is unspecified. Since an iteration picks its seed by index, an unsorted list
    // would give the same (seed, i) different inputs on different machines.
    std::sort(out.begin(), out.end(), [](const Seed& a, const Seed& b) { return a.file < b.file; });
    return out;
}

// Puts the mutant in place of one content file for the length of a run, then restores it.
class ContentSwap {
public:
    ContentSwap(const std::string& file, std::string_view input) : path_(folders().content / file) {
        // The original has to be read before the mutant is written over it, as this string is what
        // the destructor puts back.
        original_ = readFile(path_);
        writeFile(path_, input);
        // The cache is emptied after the swap and again after the restore, so that content held
        // from before a change doesn't stand in for the file now on disk.
        engine::clearContentCache();
    }
    // Runs on every normal way out of the scope. If the process dies first, the mutant stays in
    // that worker's private copy, and a replacement worker makes a fresh copy of its own.
    ~ContentSwap() {
        writeFile(path_, original_);
        engine::clearContentCache();
    }

private:
    fs::path path_;
    std::string original_;
};

// A data folder emptied before each run, so no run sees another's files.
void freshDataFolder() {
    // The error code keeps a failed removal from throwing. Creating the folder has no such cover,
    // so a failure there does throw.
    std::error_code ec;
    fs::remove_all(folders().data, ec);
    fs::create_directories(folders().data);
    engine::setDataDir(folders().data);
}

// ---- content ----------------------------------------------------------------------------------

std::vector<Seed> sceneSeeds() { return contentSeeds("scenes", "scenes/index.json"); }

// The swap is declared first and so destroyed last: the scene and the errors are gone before the
// shipped file returns. The other content targets keep the same order.
void runScene(const std::string& file, std::string_view input) {
    ContentSwap swap(file, input);
    engine::Scene scratch("fuzz", -1);
    std::vector<engine::ContentError> errors;
    engine::buildSceneFile(file, scratch, errors);
    scratch.destroyAll();
}

std::vector<Seed> prefabSeeds() { return contentSeeds("prefabs"); }

void runPrefab(const std::string& file, std::string_view input) {
    ContentSwap swap(file, input);
    std::vector<engine::ContentError> errors;
    engine::loadPrefabRef(file, errors);
}

std::vector<Seed> indexSeeds() {
    return {{"scenes/index.json", readFile(folders().source / "content/scenes/index.json")}};
}

// The scene list is registered into an App made for this one input, so scenes from one mutant
// don't pile up for the next.
void runIndex(const std::string& file, std::string_view input) {
    ContentSwap swap(file, input);
    engine::App app;
    std::vector<engine::ContentError> errors;
    engine::registerContentScenes(app, errors);
}

std::vector<Seed> animSeeds() { return contentSeeds("anim"); }

// Both parsers take the text directly, so nothing is swapped on disk.
void runAnim(const std::string& file, std::string_view input) {
    std::vector<std::string> warnings;
    std::string error;
    // The seed's name decides the parser: walk.controller.json would go to the controller parser
    // and walk.json to the clip parser. A replayed finding reaches the right one through the name
    // after its '@'.
    if (file.find(".controller.") != std::string::npos) {
        engine::AnimatorController c;
        engine::AnimatorController::parse(input, file, c, warnings, error);
    } else {
        engine::AnimationClip c;
        engine::AnimationClip::parse(input, file, c, warnings, error);
    }
}

// A short scenario over the gameplay scene: level N (from a level file's name, else 1), start,
// throttle, and the objective chain to the finish, so a mutated level or bike is also stepped.
std::string levelRun(const std::string& file) {
    int level = 1;
    // "levels/level" is 12 characters long, so p + 12 points at the number.
    // "prefabs/levels/level3.json" gives 3, as atoi stops at the dot. A name without digits there
    // gives 0, which max raises to 1.
    if (const size_t p = file.find("levels/level"); p != std::string::npos)
        level = std::max(1, std::atoi(file.c_str() + p + 12));
    // Each inner pair of braces becomes a JSON object, one per step. The two frame waits add up to
    // 60 frames, well inside the limits set in scenarioOptions.
    nlohmann::json steps = nlohmann::json::array({
        {{"set", "GameManager.CurrentLevel"}, {"value", level}},
        {{"load_scene", "GamePlay"}},
        {{"tap", "/Canvas/gameInControl"}},
        {{"press", "Up"}},
        {{"frames", 40}},
        {{"call", "/ZLT_GameController#ZLT_GameController.LevelSpecificDecisions"}},
        {{"call", "/ZLT_GameController#ZLT_GameController.LevelSpecificDecisions"}},
        {{"call", "/ZLT_GameController#ZLT_GameController.LevelSpecificDecisions"}},
        {{"frames", 20}},
    });
    return nlohmann::json{{"options", {{"frame_seconds", 0.02}}}, {"steps", steps}}.dump();
}

// Three groups in a fixed order, the first two sorted within themselves, so seed numbers are
// stable here too.
std::vector<Seed> playSeeds() {
    std::vector<Seed> out = contentSeeds("prefabs/levels");
    for (Seed& s : contentSeeds("prefabs/bikes")) out.push_back(std::move(s));
    out.push_back({"scenes/GamePlay.json", readFile(folders().source / "content/scenes/GamePlay.json")});
    return out;
}

engine::ScenarioRunOptions scenarioOptions() {
    engine::ScenarioRunOptions o;
    o.dataDir = folders().data;
    o.setupApp = [](engine::App& app) { app::setupApp(app, /*silentAudio=*/true); };
    // A mutated "frames": 36000 is a valid file, not a hang; the harness keeps each run short.
    o.maxStepFrames = 300;
    // Limits the whole scenario, where the line above limits a single step. Without it, a file
    // repeating many 300-frame steps could still run into the worker timeout and be counted as a
    // hang.
    o.maxScenarioFrames = 600;
    return o;
}

// The report is written as the executable writes it: a report that cannot be printed is a crash.
void runScenarioText(const fs::path& file, std::string_view input) {
    writeFile(file, input);
    freshDataFolder();
    // The manager is shared by the whole process. Without the reset, a run could depend on the
    // inputs before it, and a finding might not repeat when replayed alone.
    game::GameManager::ResetInstance();
    nlohmann::json report;
    engine::runScenarioFile(file, scenarioOptions(), report);
    (void)engine::dumpJson(report, 2);
}

// The mutant is the content file, while the scenario that exercises it is generated intact from
// the file's name. The swap stays in force until the scenario has finished.
void runPlay(const std::string& file, std::string_view input) {
    ContentSwap swap(file, input);
    runScenarioText(folders().root / "level_run.json", levelRun(file));
}

// ---- scenario files ---------------------------------------------------------------------------

std::vector<Seed> scenarioSeeds() {
    std::vector<Seed> out;
    // Looks at the top level of the folder alone and, unlike contentSeeds, throws if the folder is
    // missing.
    for (auto& e : fs::directory_iterator(folders().source / "tests/scenarios"))
        if (e.path().extension() == ".json") out.push_back({e.path().filename().string(), readFile(e.path())});
    std::sort(out.begin(), out.end(), [](const Seed& a, const Seed& b) { return a.file < b.file; });
    return out;
}

void runScenario(const std::string&, std::string_view input) {
    runScenarioText(folders().root / "scenario.json", input);
}

// ---- data folder ------------------------------------------------------------------------------

std::vector<Seed> saveSeeds() {
    // These seeds are produced by the game's own save code, so they follow its current format.
    // That writes into the private data folder, which prepare() must have set.
    freshDataFolder();
    std::vector<Seed> out;
    // The first seed is a save with default values, and the one below has progress, coins and a
    // list of bikes. Both carry the same file name and differ just in text.
    game::SaveData::Instance = std::make_unique<game::SaveData>();
    game::ZLT_SaveLoad::SaveProgress();
    out.push_back({"SavedGame.json", readFile(folders().data / "SavedGame.json")});
    game::SaveData& d = *game::SaveData::Instance;
    d.Level = 5;
    d.Coins = 4200;
    d.players = {{"SportBike", false}, {"SportBike_Blue", true}, {"SportBike_Red", true}};
    d.controlSelect = 1;
    game::ZLT_SaveLoad::SaveProgress();
    out.push_back({"SavedGame.json", readFile(folders().data / "SavedGame.json")});
    // Dropped so that the instance made for the seeds doesn't live on in the parent and its forks.
    // `d` refers into it and is dead from here on.
    game::SaveData::Instance.reset();
    return out;
}

// Load, then what a finished level and a purchase do with the numbers read.
void runSave(const std::string&, std::string_view input) {
    freshDataFolder();
    writeFile(folders().data / "SavedGame.json", input);
    game::SaveData::Instance = std::make_unique<game::SaveData>();
    game::ZLT_SaveLoad::LoadProgress();
    game::SaveData& d = *game::SaveData::Instance;
    // The int64_t operand makes this a 64-bit product, 4294967294. Multiplied as plain int it
    // would overflow before CoinsAfter saw it. The next line then takes 1500 away, as a purchase
    // does.
    d.Coins = game::SaveData::CoinsAfter(d.Coins, 2 * int64_t{2147483647});
    d.Coins = game::SaveData::CoinsAfter(d.Coins, -1500);
    if (d.Level < game::SaveData::kMaxLevel) ++d.Level;
    game::ZLT_SaveLoad::SaveProgress();
    game::SaveData::Instance.reset();
}

// One integer, one fraction and one string, matching the three typed getters that runPrefs calls.
std::vector<Seed> prefsSeeds() {
    return {{"Preferences.json", "{\n  \"IsFirsttime\": 1,\n  \"volume\": 0.4,\n  \"name\": \"rider\"\n}\n"}};
}

void runPrefs(const std::string&, std::string_view input) {
    freshDataFolder();
    writeFile(folders().data / std::string(engine::Preferences::kFileName), input);
    // freshDataFolder set the same folder before the file existed, so it is set again now that the
    // mutant is in place.
    engine::setDataDir(folders().data);  // a new generation: the store reloads
    (void)engine::Preferences::getInt("IsFirsttime", 0);
    (void)engine::Preferences::getFloat("volume", 0.4f);
    (void)engine::Preferences::getString("name", "");
    // A write on top of whatever was loaded, so the store's saving side also meets the mutant's
    // contents.
    engine::Preferences::setInt("IsFirsttime", 1);
}

std::vector<Seed> bindingsSeeds() {
    return {{"bindings.json", readFile(folders().source / "content/input/bindings.json")}};
}

void runBindings(const std::string&, std::string_view input) {
    freshDataFolder();
    // The shipped bindings serve as the seed, but the mutant goes into the data folder as the
    // player's file, while the defaults are read unmutated from the private content copy.
    writeFile(folders().data / "bindings.json", input);
    (void)engine::Bindings::load(folders().content / "input/bindings.json", folders().data / "bindings.json");
}

// ---- answers and files of the outside services --------------------------------------------------

std::vector<Seed> remoteSeeds() {
    return {
        {"remote", R"({"BannerShow": true, "InterstitialShow": false, "RewardedShow": true, "AppOpenShow": false})"}};
}

void runRemote(const std::string&, std::string_view input) {
    platform::FetchResult answer;
    // The answer is marked as delivered with status 200, so the body is the one part that varies
    // between inputs.
    answer.delivered = true;
    answer.status = 200;
    answer.body = std::string(input);
    nlohmann::json config;
    (void)platform::validateConfigAnswer(answer, config);
}

std::vector<Seed> adsSeeds() {
    return {
        {"ads.json", R"({"seed": 3, "primary": {"banner": {"fill": 0.9, "latency": 0.5}, "interstitial": {"fill": 1}},
 "secondary": {"rewarded": {"fill": 0.5, "error_code": 3, "error": "no fill"}, "init_fails": false},
 "viewer": {"rewarded": "watch"}})"}};
}

void runAds(const std::string& file, std::string_view input) {
    freshDataFolder();
    writeFile(folders().data / file, input);
    std::vector<std::string> warnings;
    (void)platform::loadAdBehaviourFile((folders().data / file).string(), warnings);
}

// ---- recorded rides (ghosts) ---------------------------------------------------------------------

// A blob as the records store keeps it: a short ride of the root and two parts.
std::string rideBlob() {
    game::RideTrajectory t(2, 0.02f);
    // 30 poses have 29 gaps, and 29 * 0.02 = 0.58, the same figure that replayFileSeeds gives as
    // the run's total time.
    for (int i = 0; i < 30; ++i) {
        const game::PartPose root{engine::Vec3(0, 0.5f, 0.3f * i), engine::Quat(1, 0, 0, 0)};
        const game::PartPose parts[2] = {{engine::Vec3(0, 0.1f * i, 0), engine::Quat(1, 0, 0, 0)},
                                         {engine::Vec3(0.2f, 0, 0), engine::Quat(0.7071f, 0.7071f, 0, 0)}};
        t.record(root, parts);
    }
    const std::vector<uint8_t> blob = t.encode();
    // Built from iterators, so zero bytes inside the blob are kept.
    return std::string(blob.begin(), blob.end());
}

std::vector<Seed> replaySeeds() { return {{"ride", rideBlob()}}; }

void runReplay(const std::string&, std::string_view input) {
    std::string why;
    const auto t = game::RideTrajectory::decode(std::vector<uint8_t>(input.begin(), input.end()), why);
    // No value means the decoder refused the bytes, which is a proper outcome and ends the run.
    if (!t) return;
    std::vector<game::PartPose> poses;
    // Samples before the start, at and just after it, in the middle, at the end and far beyond it,
    // so a blob that decodes is also checked for lookups outside its range.
    for (double s : {-1.0, 0.0, 0.01, t->duration() * 0.5, t->duration(), 1e9}) t->sample(s, poses);
    (void)t->encode();
}

// A replay file another player hands over: JSON around the same blob.
std::vector<Seed> replayFileSeeds() {
    const std::string blob = rideBlob();
    game::Replay r;
    r.run.level = 1;
    r.run.totalSeconds = 0.58;
    r.run.splits = {0.2, 0.4};
    r.run.finishedAt = "2026-12-23T13:45:00Z";
    r.path.assign(blob.begin(), blob.end());
    return {{"replay.json", game::writeReplay(r)}};
}

// A file that is accepted is written out again, so the writer also has to cope with whatever
// values the reader let through.
void runReplayFile(const std::string&, std::string_view input) {
    std::string why;
    if (const auto r = game::readReplay(std::string(input), 6, 5, why)) (void)game::writeReplay(*r);
}

}  // namespace

// Weights and order feed the choice in inputFor, so editing either changes what an existing (seed,
// i) means. With all targets chosen the weights sum to 128, so 100000 runs hold about 100000 / 128
// = 781 play runs.
const std::vector<Target>& targets() {
    static const std::vector<Target> list = {
        {"scene", 20, sceneSeeds, runScene},
        {"prefab", 30, prefabSeeds, runPrefab},
        {"index", 2, indexSeeds, runIndex},
        {"anim", 10, animSeeds, runAnim},
        {"scenario", 6, scenarioSeeds, runScenario},
        {"play", 1, playSeeds, runPlay},
        {"save", 15, saveSeeds, runSave},
        {"prefs", 8, prefsSeeds, runPrefs},
        {"bindings", 8, bindingsSeeds, runBindings},
        {"remote", 6, remoteSeeds, runRemote},
        {"ads", 6, adsSeeds, runAds},
        {"replay", 10, replaySeeds, runReplay},
        {"replay_file", 6, replayFileSeeds, runReplayFile},
    };
    return list;
}

// The pointer leads into the static list and stays valid for the life of the process.
const Target* findTarget(std::string_view name) {
    for (const Target& t : targets())
        if (name == t.name) return &t;
    return nullptr;
}

std::string findingName(const std::string& kind, const std::string& target, uint64_t iteration,
                        const std::string& file) {
    std::string f = file;
    std::replace(f.begin(), f.end(), '/', '~');
    return kind + "-" + target + "-" + std::to_string(iteration) + "@" + f;
}

std::string standsFor(const std::string& findingName) {
    // Splits at the first '@', so neither the kind nor the target name may contain one.
    // "crash-scene-7@scenes~GamePlay.json" gives "scenes/GamePlay.json". The way back also relies
    // on content file names having no '~' of their own.
    const size_t at = findingName.find('@');
    if (at == std::string::npos) return {};
    std::string f = findingName.substr(at + 1);
    std::replace(f.begin(), f.end(), '~', '/');
    return f;
}

void prepare(const std::string& sourceDir) {
    Folders& f = folders();
    f.source = sourceDir;
    // The process id keeps workers that run at the same time in separate folders.
    f.root = fs::temp_directory_path() / ("motostunt-fuzz-" + std::to_string(::getpid()));
    // A process that was killed leaves its folder behind, and ids are reused. Old files must go
    // before the copy, which would throw on finding one already there.
    fs::remove_all(f.root);
    f.content = f.root / "content";
    f.data = f.root / "data";
    fs::create_directories(f.root);
    fs::copy(f.source / "content", f.content, fs::copy_options::recursive);
    fs::create_directories(f.data);
    engine::setContentDir(f.content);
    engine::setDataDir(f.data);
    // Workers are forked from a prepared parent: the types are registered once per process image.
    static bool registered = false;
    // The flag is inherited through fork along with the registered types, so a worker calling
    // prepare() gets new folders without registering twice.
    if (!registered) app::registerEverything();
    registered = true;
    engine::log::setConsole(false);
}

void cleanUp() {
    // Removal is best effort, since failing to delete a temporary folder should not turn a
    // finished run into a crash.
    std::error_code ec;
    fs::remove_all(folders().root, ec);
    engine::setDataDir({});
}

}  // namespace fuzz
