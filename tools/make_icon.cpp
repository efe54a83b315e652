// Writes the game's icon as PNG files for the installed icon theme:
//   motostunt_icon OUTDIR SIZE...   ->  OUTDIR/SIZExSIZE.png
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/AppIcon.h"

// Exit status 2 means bad arguments, 1 a failed write, and 0 that a file was written for each
// size.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: motostunt_icon OUTDIR SIZE...\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    for (int i = 2; i < argc; ++i) {
        // atoi yields 0 for text with no leading number, so "abc" falls to the range check below,
        // while "48x" passes as 48.
        const int size = std::atoi(argv[i]);
        // Sizes are checked one at a time, so icons written before a bad size stay on disk.
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "motostunt_icon: size %s is outside 16 .. 1024\n", argv[i]);
            return 2;
        }
        const std::string name = std::to_string(size) + "x" + std::to_string(size) + ".png";
        if (!engine::writePng(out / name, engine::drawAppIcon(size))) {
            std::fprintf(stderr, "motostunt_icon: cannot write %s\n", (out / name).string().c_str());
            return 1;
        }
    }
    return 0;
}
