#pragma once
// Where the shipped content lives. Looked up once, first found wins:
//   1. `content/` next to the executable (a build folder links the source tree's content there);
//   2. the install prefix's share folder: `../share/motostunt` from the executable, then the
//      prefix the build was configured for;
//   3. $MOTOSTUNT_CONTENT_DIR;
//   4. the nearest `content/` above the executable or the working directory (a source checkout).
// A folder counts only when it holds `scenes/index.json`.
#include <filesystem>
#include <string_view>

namespace engine {

const std::filesystem::path& contentDir();
// A path inside the content folder; `relative` uses '/' separators ("sounds/skid.wav").
std::filesystem::path contentPath(std::string_view relative);
// Overrides the look-up (tests); resetContentDir() looks it up again.
void setContentDir(std::filesystem::path dir);
void resetContentDir();
// The look-up itself, from an executable's folder (tests).
std::filesystem::path findContentDir(const std::filesystem::path& exeDir);

}  // namespace engine
