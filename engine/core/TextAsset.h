#pragma once
// A text file from content ("asset:notes/readme.txt"), loaded whole.
#include <string>

namespace engine {

struct TextAsset {
    std::string text;
};

}  // namespace engine
