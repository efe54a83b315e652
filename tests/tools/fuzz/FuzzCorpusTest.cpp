#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "tools/fuzz/FuzzTargets.h"
#include "tools/fuzz/Mutator.h"

namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = fs::path(MOTOSTUNT_SOURCE_DIR) / "tests/fuzz/corpus";

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class FuzzCorpusTest : public ::testing::Test {
protected:
    void SetUp() override { fuzz::prepare(MOTOSTUNT_SOURCE_DIR); }
    void TearDown() override { fuzz::cleanUp(); }
};

// Every crash and hang the harness found, replayed through its reader: each must now return
// (the sanitizer build watches the same run for memory errors and undefined behaviour).
TEST_F(FuzzCorpusTest, EveryFoundCrashAndHangNowRunsClean) {
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(kCorpus))
        if (e.path().filename().string().find('@') != std::string::npos) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u);
    for (const fs::path& f : files) {
        const std::string name = f.filename().string();
        const size_t dash = name.find('-'), next = name.find('-', dash + 1);
        const fuzz::Target* target = fuzz::findTarget(name.substr(dash + 1, next - dash - 1));
        ASSERT_NE(target, nullptr) << name;
        engine::LogCapture log;
        EXPECT_NO_THROW(target->run(fuzz::standsFor(name), read(f))) << name;
        // A forged save (stamp recomputed) is refused for its values, not for its stamp or JSON.
        if (name.rfind("crash-save-forged", 0) == 0) {
            bool rangeNamed = false;
            for (const engine::LogLine& l : log.lines())
                rangeNamed |= l.text.rfind("Save file unusable", 0) == 0 && l.text.find("JSON") == std::string::npos;
            EXPECT_TRUE(rangeNamed) << name;
            EXPECT_EQ(
                log.count(engine::LogLevel::Warning, "Save file modification detected, Resetting your progress !"), 1)
                << name;
        }
    }
}

// A short seeded run over every target, as CI's share of the harness: each of the shipped files
// mutated a few times, all of them clean.
TEST_F(FuzzCorpusTest, AShortSeededRunOverEveryReaderIsClean) {
    for (const fuzz::Target& t : fuzz::targets()) {
        const std::vector<fuzz::Seed> seeds = t.seeds();
        ASSERT_FALSE(seeds.empty()) << t.name;
        const int runs = t.weight >= 5 ? 40 : 4;
        for (int i = 0; i < runs; ++i) {
            fuzz::Rng rng(fuzz::mix(7, static_cast<uint64_t>(i)));
            const fuzz::Seed& s = seeds[static_cast<size_t>(rng.below(seeds.size()))];
            const std::string input = fuzz::mutate(s.text, seeds.front().text, rng);
            EXPECT_NO_THROW(t.run(s.file, input)) << t.name << " " << s.file << " #" << i;
        }
    }
}

TEST(FuzzMutatorTest, TheSameSeedAndIterationGiveTheSameMutant) {
    const std::string seed = R"({"objects": [{"name": "A", "position": [1, 2, 3]}]})";
    for (uint64_t i = 0; i < 50; ++i) {
        fuzz::Rng a(fuzz::mix(3, i)), b(fuzz::mix(3, i));
        EXPECT_EQ(fuzz::mutate(seed, seed, a), fuzz::mutate(seed, seed, b)) << i;
    }
}

}  // namespace
