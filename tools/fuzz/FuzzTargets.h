#pragma once
// The readers of outside bytes, each wrapped as a fuzzing target: a function that takes any
// bytes and must return normally (no escaped exception, no crash, no sanitizer report, no hang).
//
// Content targets read a private copy of content/ in which the mutant replaces one shipped file,
// so references to the other files still resolve; data targets write the mutant into a private
// data folder. The shipped files (and a few generated saves) are the seed corpus.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

struct Seed {
    std::string file;  // relative to the target's folder: "scenes/GamePlay.json", "SavedGame.json"
    std::string text;
};

struct Target {
    const char* name;
    int weight;  // share of the iterations: the full level run costs a hundred times a parse
    std::vector<Seed> (*seeds)();
    // Runs the reader on `input` standing in for the seed file `file`.
    void (*run)(const std::string& file, std::string_view input);
};

const std::vector<Target>& targets();
const Target* findTarget(std::string_view name);

// "crash-prefab-812@prefabs~levels~level1.json": kind, target, iteration and the file the input
// stood in for ('/' written as '~'), so a finding replays against the same file.
std::string findingName(const std::string& kind, const std::string& target, uint64_t iteration,
                        const std::string& file);
// The file part of such a name ("prefabs/levels/level1.json"), or empty.
std::string standsFor(const std::string& findingName);

// Registers the game's types, makes the private content copy and data folder, and quiets the log.
// `sourceDir` is the checkout (content/ and tests/scenarios/ are read from it). Once per process.
void prepare(const std::string& sourceDir);
// Removes the private folders.
void cleanUp();

}  // namespace fuzz
