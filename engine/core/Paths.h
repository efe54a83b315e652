#pragma once
// Where the shipped content lives. Looked up once: $MOTOSTUNT_CONTENT_DIR, else the nearest
// `content/` folder (holding README.md) above the executable, else above the working directory.
#include <filesystem>
#include <string_view>

namespace engine {

const std::filesystem::path& contentDir();
// A path inside the content folder; `relative` uses '/' separators ("sounds/skid.wav").
std::filesystem::path contentPath(std::string_view relative);
// Overrides the look-up (tests).
void setContentDir(std::filesystem::path dir);

}  // namespace engine
