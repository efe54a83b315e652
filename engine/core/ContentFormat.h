#pragma once
// The one layout of every JSON file under content/: two-space indent, and any object or array that
// fits in kContentLineWidth columns (the code's own width) written on one line (`[0.5, 0.5]`,
// `{"type": "Image", "fields": {"color": "#2f9e4f"}}`); longer ones open one member per line.
// Key order and every value are kept, so formatting never changes what a file means.
// `motostunt format` rewrites files; a test fails on any file that is not in this layout.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

inline constexpr int kContentLineWidth = 110;  // (columns) including the indent

// The formatted text of a JSON document, ending in a newline. False (and why) when it is not JSON.
bool formatContentJson(std::string_view text, std::string& out, std::string& error);

struct ContentFormatReport {
    std::vector<std::string> changed;   // files (relative to the folder) not in the layout
    std::vector<std::string> problems;  // "file: why" for files that could not be read or parsed
};
// Every .json file below `folder`; with `rewrite` the changed ones are written back in the layout.
ContentFormatReport formatContentFolder(const std::filesystem::path& folder, bool rewrite);
// One file, reported under `name`.
ContentFormatReport formatContentFile(const std::filesystem::path& file, const std::string& name, bool rewrite);

}  // namespace engine
