// The executable: the game (in a window, or `--headless`), `scenario FILE...` and `inspect SCENE`.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/RecordsCommand.h"
#include "app/ReplayCommand.h"
#include "app/ServiceOptions.h"
#include "app/Startup.h"
#include "engine/core/App.h"
#include "engine/core/ContentFormat.h"
#include "engine/core/DataFolder.h"
#include "engine/core/Device.h"
#include "engine/core/JsonParse.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Preferences.h"
#include "engine/core/Screen.h"
#include "engine/input/Bindings.h"
#include "engine/math/Random.h"
#include "engine/render/Window.h"
#include "engine/render/WindowSettings.h"
#include "engine/scenario/Inspect.h"
#include "engine/scenario/ScenarioRunner.h"
#include "engine/ui/Canvas.h"

namespace {

// Values of the options shared by all modes, filled in by the parser. The "given" fields are
// needed where the default is also a valid choice: seed 0, or a size of 1280x720, cannot tell by
// itself whether the player typed it.
struct Flags {
    std::string scene;
    std::string dataDir;
    int memoryMB = 0;
    bool offline = false;
    uint64_t seed = 0;
    bool seedGiven = false;
    int frames = -1;  // -1: windowed runs until closed, headless runs 60 frames
    bool headless = false;
    std::string screenshot;
    std::string remoteConfig;
    std::string ads;
    int width = 1280, height = 720;  // (px) --size
    bool sizeGiven = false;
    bool fullscreen = false, windowed = false;
    bool realTime = false;  // scenario --realtime
};

// "WIDTHxHEIGHT", each side 64..16384 pixels.
bool parseSize(const std::string& text, int& width, int& height) {
    int w = 0, h = 0;
    char x = 0, rest = 0;
    // The last %c is there to catch leftovers: "1920x1080" converts three items and passes,
    // "1920x1080p" converts four and is refused, and "1920" converts only one.
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X')) return false;
    if (w < 64 || h < 64 || w > 16384 || h > 16384) return false;
    // The outputs are written only after every check, so a refused text leaves the caller's size
    // as it was.
    width = w;
    height = h;
    return true;
}

// The drivers are optional hooks, so each is tested before use, and a missing one costs a warning,
// not the run. Registration installs the default drivers, so this has to come after it.
void applyDeviceFlags(const Flags& f) {
    auto& d = engine::scenarioDrivers();
    if (f.memoryMB > 0) {
        if (d.setMemoryMB) d.setMemoryMB(f.memoryMB);
        else engine::log::warning("--memory-mb is not supported by this build");
    }
    if (f.offline) {
        if (d.setOnline) d.setOnline(false);
        else engine::log::warning("--offline is not supported by this build");
    }
}

// The folder must be one we can keep a save in: an empty name or a file in its place would only
// surface later as a misleading "modification detected" or a silent fall-back to the default.
bool useDataDir(const std::string& dir) {
    namespace fs = std::filesystem;
    // The error_code forms keep a file system error, such as a folder that may not be read, from
    // being thrown as an exception.
    std::error_code ec;
    if (dir.empty()) {
        std::cerr << "motostunt: --data-dir needs a folder name\n";
        return false;
    }
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) {
        std::cerr << "motostunt: --data-dir " << dir << ": not a folder\n";
        return false;
    }
    // A folder still to be made is made by the first save; here only its nearest existing parent
    // is checked, so that nothing is written before the display check.
    for (fs::path p = fs::absolute(dir, ec).parent_path(); !ec && !fs::exists(p, ec); p = p.parent_path()) {
        if (!p.has_relative_path()) break;
        if (fs::exists(p.parent_path(), ec) && !fs::is_directory(p.parent_path(), ec)) {
            std::cerr << "motostunt: --data-dir " << dir << ": " << p.parent_path().string() << " is not a folder\n";
            return false;
        }
    }
    // Reached only when no check has refused the name, so a refused folder never becomes the data
    // folder.
    engine::setDataDir(dir);
    return true;
}

int runGame(const Flags& f) {
    // Before anything is loaded or written: a run that cannot show a window does nothing at all.
    if (!f.headless && !engine::displayReady()) {
        std::cerr << engine::kNoDisplayHint << "\n";
        return 1;
    }
    engine::App app;
    if (!app::setupApp(app)) return 1;
    // Without --scene the game opens the first scene of the index.
    const std::string first = f.scene.empty() ? app.sceneName(0) : f.scene;
    if (first.empty()) {
        engine::log::error("no scenes in content/scenes/index.json");
        return 1;
    }
    // An unknown scene name is treated as a usage mistake and gives status 2, while a scene that
    // exists but fails to load gives 1.
    if (app.sceneIndex(first) < 0) {
        std::cerr << "no scene '" << first << "'\n";
        return 2;
    }
    if (!app.loadSceneNow(first)) return 1;
    if (!f.headless) {
        engine::WindowSettings kept = engine::WindowSettings::load();
        // The flags always hold some size, 1280x720 by default, so copying it without this test
        // would overwrite the size kept from the last run.
        if (f.sizeGiven) {
            kept.width = f.width;
            kept.height = f.height;
        }
        // The parser refuses both flags together, so once either is given the fullscreen flag
        // alone holds the answer: --windowed leaves it false.
        if (f.fullscreen || f.windowed) kept.fullscreen = f.fullscreen;
        engine::Canvas::uiScale = kept.uiScale;
        engine::WindowOptions options;
        options.width = kept.width;
        options.height = kept.height;
        options.x = kept.x;
        options.y = kept.y;
        options.fullscreen = kept.fullscreen;
        options.vsync = kept.vsync;
        options.targetFrameRate = kept.fpsCap;
        options.frames = std::max(f.frames, 0);
        // A run of a set number of frames is a script or a test: it leaves the player's window alone.
        options.rememberSettings = options.frames == 0;
        options.screenshot = f.screenshot;
        // A screenshot without --frames gets a limit of one frame, so that the run ends by itself
        // and has a last frame to capture. The change is made before the next test, so such a run
        // does not open a browser either.
        if (!options.screenshot.empty() && options.frames == 0) options.frames = 1;
        // A player at the window gets the browser; timed captures and headless runs only record.
        if (options.frames == 0) engine::Device::setUrlMode(engine::UrlMode::Open);
        return engine::runWindowed(app, options);
    }
    // Headless, --size is the screen the UI lays out on and the screenshot's size.
    engine::Screen::width = f.width;
    engine::Screen::height = f.height;
    // Unset means 60 frames, one second of game time at the fixed step; an explicit 0 runs none. A
    // quit request ends the loop early.
    const int frames = f.frames < 0 ? 60 : f.frames;
    for (int i = 0; i < frames && !app.quitRequested(); ++i) app.frame(1.0 / 60.0);
    if (!f.screenshot.empty()) {
        auto& d = engine::scenarioDrivers();
        // Success is judged by this text alone: the driver leaves it empty when the file was
        // written.
        std::string error;
        if (!d.screenshot) error = "this build cannot take screenshots";
        else d.screenshot(f.screenshot, error);
        if (!error.empty()) {
            std::cerr << "motostunt: --screenshot " << f.screenshot << ": " << error << "\n";
            return 1;
        }
    }
    return 0;
}

int runScenarios(const Flags& f, const std::vector<std::string>& files) {
    engine::ScenarioRunOptions opts;
    // Only values that were given are copied; otherwise the run options keep their own defaults.
    if (!f.dataDir.empty()) opts.dataDir = f.dataDir;
    if (f.seedGiven) opts.seed = f.seed;
    if (f.memoryMB > 0) opts.memoryMB = f.memoryMB;
    opts.offline = f.offline;
    opts.realTime = f.realTime;
    const bool silent = !f.realTime;  // a run at wall-clock pace is one to be heard
    // The pending service settings have to become the defaults before setupApp() adds the services
    // system. The flag is captured by value, so the callback does not depend on this function's
    // locals.
    opts.setupApp = [silent](engine::App& app) {
        app::useScenarioServices();
        app::setupApp(app, silent);
    };
    int worst = 0;
    nlohmann::json all = nlohmann::json::array();
    for (const std::string& file : files) {
        nlohmann::json report;
        const int status = static_cast<int>(engine::runScenarioFile(file, opts, report));
        // The highest status wins, so a later file that passes cannot hide an earlier failure: 0,
        // 2, 0 gives 2.
        worst = std::max(worst, status);
        if (files.size() > 1) report["file"] = file;
        all.push_back(std::move(report));
        // The report has been moved into the array by now, so the errors are read from there. The
        // default array covers a report that has no "errors".
        if (status == 2)
            for (auto& e : all.back().value("errors", nlohmann::json::array()))
                std::cerr << e.get<std::string>() << "\n";
    }
    // One file prints its report as a plain object; several print an array whose entries each name
    // their file.
    std::cout << engine::dumpJson(files.size() == 1 ? all[0] : all, 2) << std::endl;
    return worst;
}

int formatContent(bool checkOnly, const std::vector<std::string>& files) {
    engine::ContentFormatReport r;
    // With no files named, the whole content folder is formatted and the loop below has nothing to
    // do. The last argument allows writing, so --check changes nothing on disk.
    if (files.empty()) r = engine::formatContentFolder(engine::contentDir(), !checkOnly);
    for (const std::string& file : files) {
        const std::filesystem::path p(file);
        engine::ContentFormatReport one = engine::formatContentFile(p, p.generic_string(), !checkOnly);
        r.changed.insert(r.changed.end(), one.changed.begin(), one.changed.end());
        r.problems.insert(r.problems.end(), one.problems.begin(), one.problems.end());
    }
    // Names from the folder run get "content/" put in front; files named on the command line are
    // shown by the path that was passed in.
    const std::string prefix = files.empty() ? "content/" : "";
    for (const std::string& p : r.problems) std::cerr << prefix << p << "\n";
    for (const std::string& c : r.changed)
        std::cout << (checkOnly ? "not formatted: " : "formatted: ") << prefix << c << "\n";
    // Problems outrank layout differences. Changed files give status 1 only with --check; after a
    // normal run they mean the work was done, and the status is 0.
    if (!r.problems.empty()) return 2;
    return checkOnly && !r.changed.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Standard output carries results such as JSON reports, so log lines must go to stderr from
    // the very start or they would mix with them.
    engine::log::setConsoleToStderr(true);
    CLI::App cli{"MotoStunt: a motorbike stunt game", "motostunt"};
    // The parser keeps references to these fields and writes to them while parsing, so the object
    // has to live at least as long as the parse.
    Flags f;
    cli.add_option("--scene", f.scene, "open this scene first");
    auto* dataDir = cli.add_option("--data-dir", f.dataDir,
                                   "the persistent data folder (else $MOTOSTUNT_DATA_DIR or ~/.local/share/motostunt)");
    // Ranges in plain numbers: CLI11's own NonNegativeNumber prints DBL_MAX in 300 digits.
    cli.add_option("--memory-mb", f.memoryMB, "pretend the device has this much memory (MB)")
        ->check(CLI::Range(1, 1 << 24).description("1 to 16777216"));
    cli.add_flag("--offline", f.offline, "pretend there is no network");
    auto* seed = cli.add_option("--seed", f.seed, "seed of the random source");
    cli.add_option("--frames", f.frames, "frames to run, then quit (headless default 60)")
        ->check(CLI::Range(0, 100000000).description("0 to 100000000"));
    cli.add_flag("--headless", f.headless, "run the game without a window");
    cli.add_option("--screenshot", f.screenshot, "write a PNG of the last frame");
    cli.add_option("--remote-config", f.remoteConfig,
                   "address of the remote ad switches (http, https or file; else $MOTOSTUNT_REMOTE_CONFIG_URL)");
    cli.add_option("--ads", f.ads, "JSON file describing how the simulated ad networks behave")
        ->check(CLI::ExistingFile);
    cli.set_version_flag("--version", std::string("motostunt ") + MOTOSTUNT_VERSION);
    // Runs during the parse. The exception it throws is one of the parser's own errors, so a bad
    // size ends in the ParseError handler below with status 2.
    cli.add_option_function<std::string>(
        "--size",
        [&f](const std::string& text) {
            if (!parseSize(text, f.width, f.height))
                throw CLI::ValidationError("--size", "expected WIDTHxHEIGHT, 64 to 16384 each, e.g. 1920x1080");
            f.sizeGiven = true;
        },
        "window size in pixels, WIDTHxHEIGHT (default: as last time, else 1280x720); kept for the next start");
    cli.add_option_function<std::string>(
        "--safe-area",
        [](const std::string& text) {
            // Parsed into a local first, so a bad text leaves the screen's insets untouched.
            engine::SafeArea area;
            std::string why;
            if (!engine::SafeArea::parse(text, area, why)) throw CLI::ValidationError("--safe-area", why);
            engine::Screen::safeArea = engine::Screen::commandLineSafeArea = area;
        },
        "lay the HUD and menus out as on a phone whose notch or home bar takes these insets: L,T,R,B in "
        "pixels from each edge, or notch (cutout on the left, home bar), notch-right, notch-both");
    auto* fullscreen = cli.add_flag("--fullscreen", f.fullscreen, "start fullscreen; kept for the next start");
    cli.add_flag("--windowed", f.windowed, "start in a window; kept for the next start")->excludes(fullscreen);
    // Lets a subcommand hand options it does not know to the main parser, so "replay 3 --headless"
    // works. Subcommands copy this setting when they are created, so it has to come before them.
    cli.fallthrough();

    std::vector<std::string> scenarioFiles;
    auto* scenario = cli.add_subcommand("scenario", "run scenario files headless; prints a JSON report");
    scenario->add_option("files", scenarioFiles, "scenario files")->required()->check(CLI::ExistingFile);
    scenario->add_flag("--realtime", f.realTime, "keep pace with the clock and play through the sound device");
    std::string inspectName;
    auto* inspect = cli.add_subcommand("inspect", "print a scene's hierarchy and components");
    inspect->add_option("scene", inspectName, "scene name")->required();
    app::ReplayOptions replayOptions;
    auto* replay = cli.add_subcommand("replay", "play a recorded run back, export it to a file, or import one");
    // The range starts at 1, which leaves 0 free to mean that no level was typed; that is tested
    // after the parse, because --import needs none.
    replay->add_option("level", replayOptions.level, "level number")->check(CLI::Range(1, 1000));
    replay
        ->add_option("--bike", replayOptions.bike,
                     "bike number (from 0; default: the first bike with a run on the level)")
        ->check(CLI::Range(0, 1000));
    bool replayBest = false;
    // The best run is the default anyway; the flag gives --last and --imported something to
    // exclude, so that contradictory choices are refused.
    auto* best = replay->add_flag("--best", replayBest, "the best run (the default)");
    auto* lastFlag = replay->add_flag("--last", replayOptions.last, "the latest finished run")->excludes(best);
    replay->add_flag("--imported", replayOptions.imported, "the latest imported replay")
        ->excludes(best)
        ->excludes(lastFlag);
    replay->add_option("--export", replayOptions.exportFile, "write the run to this file instead of playing it");
    replay->add_option("--import", replayOptions.importFile, "keep another player's replay file; it becomes the ghost")
        ->check(CLI::ExistingFile);
    bool recordsJson = false;
    auto* records = cli.add_subcommand("records", "print the best ride of every level and bike");
    records->add_flag("--json", recordsJson, "as JSON");
    bool analyticsJson = false;
    int analyticsLast = 0;
    auto* analytics = cli.add_subcommand("analytics", "print the analytics events recorded in the data folder");
    analytics->add_flag("--json", analyticsJson, "as JSON");
    analytics->add_option("--last", analyticsLast, "only the last N events")->check(CLI::NonNegativeNumber);
    bool formatCheck = false;
    std::vector<std::string> formatFiles;
    auto* format =
        cli.add_subcommand("format", "write content files in the one content layout (all of content/ by default)");
    format->add_flag("--check", formatCheck, "only list the files that are not in the layout (exit status 1)");
    format->add_option("files", formatFiles, "JSON files to format")->check(CLI::ExistingFile);
    // At most one subcommand; none at all starts the game.
    cli.require_subcommand(0, 1);

    // Help and version requests are also ParseErrors in CLI11, so they have to be caught first.
    // Otherwise asking for --help would print an error line and return 2.
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "motostunt: " << e.what() << " (see --help)\n";
        return 2;
    }
    // Counted from the option itself, so "--seed 0" is seen as given.
    f.seedGiven = seed->count() > 0;

    // Formatting works on content files alone, so it leaves before any type is registered or the
    // data folder is touched.
    if (*format) return formatContent(formatCheck, formatFiles);

    app::registerEverything();
    // The folder has to be settled before the move below, which takes files out of whichever data
    // folder is set.
    if (dataDir->count() > 0 && !useDataDir(f.dataDir)) return 2;
    // Preferences and bindings lived in the data folder before they got a config folder.
    engine::moveFromDataFolder(engine::UserFolder::Config,
                               {std::string(engine::Preferences::kFileName), std::string(engine::kPlayerBindingsFile)});
    // Without --seed the source always starts from 1, so it gives the same sequence on each start.
    // Scenarios also get a given seed through their run options.
    engine::Random::seed(f.seedGiven ? f.seed : 1);
    applyDeviceFlags(f);

    if (*inspect) return engine::inspectContentScene(inspectName, std::cout, std::cerr);
    if (*records) return app::printRecords(recordsJson);
    if (*replay) {
        if (replayOptions.importFile.empty() && replayOptions.level == 0) {
            std::cerr << "replay: a LEVEL, or --import FILE\n";
            return 2;
        }
        // These flags belong to the main parser, which writes them into its own object, so they
        // are copied over before the replay runs.
        replayOptions.headless = f.headless;
        replayOptions.frames = f.frames;
        replayOptions.screenshot = f.screenshot;
        replayOptions.width = f.width;
        replayOptions.height = f.height;
        return app::runReplay(replayOptions);
    }
    if (*analytics) return app::printAnalytics(analyticsJson, analyticsLast);
    if (*scenario) return runScenarios(f, scenarioFiles);
    // The values follow the field order of ServiceFlags; the first two are both strings, so
    // swapping them would still compile. This has to come before runGame(), whose setup adds the
    // services system.
    app::configureGameServices({f.remoteConfig, f.ads, f.offline});
    engine::log::openFile(engine::stateDir() / "motostunt.log");
    engine::log::info("MotoStunt {} starting", MOTOSTUNT_VERSION);
    const int status = runGame(f);
    // By now runGame() has returned and its app is destroyed, so messages logged while it shuts
    // down can still reach the file.
    engine::log::closeFile();
    return status;
}
