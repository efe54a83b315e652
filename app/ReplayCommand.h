#pragma once
// `motostunt replay`: plays a recorded run back with the chase camera, writes it to a file another
// player can import, or imports such a file (its ride then becomes that level's ghost).
//   motostunt replay LEVEL [--bike N] [--best|--last|--imported] [--export FILE] [--headless] [--frames N]
//   motostunt replay --import FILE
#include <string>

namespace app {

struct ReplayOptions {
    int level = 0;
    int bike = -1;          // -1: the first bike with a run on the level
    bool last = false;      // the latest run instead of the best
    bool imported = false;  // the latest imported replay instead of our own runs
    std::string exportFile;
    std::string importFile;
    bool headless = false;
    int frames = -1;  // headless: frames to run (default: the whole replay)
    std::string screenshot;
    int width = 1280, height = 720;
};

int runReplay(const ReplayOptions& options);

}  // namespace app
