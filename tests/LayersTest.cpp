// The layers point one way: app -> game -> platform -> engine. A file may include its own layer and
// the ones below it, never one above; the windowing, GL, audio and physics libraries are seen by
// engine/ only, and an engine header that includes one is for engine files alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kLayers = {"engine", "platform", "game", "app"};  // lowest first

// The rank is the index in kLayers, so a greater number means a higher layer: "game/bike/Bike.h"
// gives 2. The slash is part of the prefix, so a name that merely starts with a layer's letters
// gives -1, as "vector" does.
int rankOf(const std::string& path) {
    for (size_t i = 0; i < kLayers.size(); ++i)
        if (path.rfind(kLayers[i] + "/", 0) == 0) return static_cast<int>(i);
    return -1;
}

// The pattern is anchored at the start, so it tests how the include is spelled: "SDL.h",
// "SDL2/SDL.h" and "btBulletDynamicsCommon.h" match, while "engine/physics/Internal.h" does not,
// whatever it includes itself.
bool isBackendLibrary(const std::string& header) {
    static const std::regex backend(R"(^(SDL2?/|SDL[._]|GL/|epoxy/|AL/|al\.h|alc\.h|bt[A-Z]|Bullet|LinearMath/))");
    return std::regex_search(header, backend);
}

// Every include that crosses the layers the wrong way, as "file: reason".
std::vector<std::string> layerViolations(const fs::path& root) {
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
    // The map sorts by file and each list keeps the order of the lines, which makes the result's
    // order fixed; the first test compares against it exactly.
    std::map<std::string, std::vector<std::pair<bool, std::string>>> includes;  // file -> (quoted, header)
    for (const std::string& layer : kLayers) {
        std::error_code ec;
        // With the error code, a layer folder that cannot be opened is passed over instead of
        // throwing, so a tree need not hold all the layers.
        for (auto it = fs::recursive_directory_iterator(root / layer, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const std::string ext = it->path().extension().string();
            if (!it->is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            // Relative to the root and with forward slashes, a file is spelled as an include names
            // it. Both rankOf and the lookup in `leaky` depend on that.
            const std::string file = fs::relative(it->path(), root).generic_string();
            std::ifstream in(it->path());
            for (std::string line; std::getline(in, line);) {
                std::smatch m;
                if (std::regex_search(line, m, include)) includes[file].push_back({m[1] == "\"", m[2]});
            }
        }
    }
    // Engine headers that bring a backend library with them.
    std::set<std::string> leaky;
    // This pass must finish before the next one starts: "app/main.cpp" sorts ahead of the engine
    // headers and would otherwise be checked against an empty set. Only a direct include of a
    // backend library marks a header.
    for (auto& [file, list] : includes)
        if (rankOf(file) == 0 && fs::path(file).extension() == ".h")
            for (auto& [quoted, header] : list)
                if (isBackendLibrary(header)) leaky.insert(file);

    std::vector<std::string> out;
    for (auto& [file, list] : includes) {
        const int rank = rankOf(file);
        for (auto& [quoted, header] : list) {
            // A header outside the layers has target -1, which cannot exceed the rank of a scanned
            // file, 0 or more.
            const int target = rankOf(header);
            if (quoted && target > rank)
                out.push_back(file + ": includes " + header + " (" + kLayers[rank] + "/ may not see " +
                              kLayers[target] + "/)");
            if (rank > 0 && isBackendLibrary(header))
                out.push_back(file + ": includes " + header + " (only engine/ sees the backend libraries)");
            if (rank > 0 && leaky.count(header))
                out.push_back(file + ": includes " + header + " (an engine-internal header with a backend library)");
        }
    }
    return out;
}

TEST(Layers, EachKindOfWrongIncludeIsFound) {
    const fs::path root = fs::temp_directory_path() /
                          ("motostunt-layers-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // Files left by an earlier run would be scanned too and add to the result.
    fs::remove_all(root);
    auto put = [&](const std::string& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    };
    put("engine/core/A.h", "#include \"engine/core/B.h\"\n#include <vector>\n");
    put("engine/core/Up.cpp", "#include \"game/bike/Bike.h\"\n");
    put("engine/physics/Internal.h", "#include <btBulletDynamicsCommon.h>\n");
    // The counterpart that must stay silent: a source file in engine/ may include both a backend
    // library and the header that brings one.
    put("engine/physics/World.cpp", "#include \"engine/physics/Internal.h\"\n#include <SDL.h>\n");
    // The spaces around the # check that the pattern accepts every spacing the preprocessor does
    // on such a line.
    put("platform/ads/Ads.cpp", "  #  include \"game/ads/Mediator.h\"\n#include \"engine/core/A.h\"\n");
    put("game/bike/Bike.h", "#include \"platform/ads/Ads.h\"\n#include \"engine/core/A.h\"\n");
    put("game/bike/Bike.cpp",
        "#include <SDL2/SDL.h>\n#include \"engine/physics/Internal.h\"\n#include \"app/Startup.h\"\n");
    put("app/main.cpp", "#include \"game/bike/Bike.h\"\n#include \"platform/ads/Ads.h\"\n");
    const std::vector<std::string> expected = {
        "engine/core/Up.cpp: includes game/bike/Bike.h (engine/ may not see game/)",
        "game/bike/Bike.cpp: includes SDL2/SDL.h (only engine/ sees the backend libraries)",
        "game/bike/Bike.cpp: includes engine/physics/Internal.h (an engine-internal header with a backend library)",
        "game/bike/Bike.cpp: includes app/Startup.h (game/ may not see app/)",
        "platform/ads/Ads.cpp: includes game/ads/Mediator.h (platform/ may not see game/)",
    };
    EXPECT_EQ(layerViolations(root), expected);
    fs::remove_all(root);
}

TEST(Layers, TheTreeIncludesOnlyDownwards) {
    // One failure for each violation, so a single run lists them all.
    for (const std::string& v : layerViolations(MOTOSTUNT_SOURCE_DIR)) ADD_FAILURE() << v;
}

}  // namespace
