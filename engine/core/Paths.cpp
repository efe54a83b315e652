/*
 * Finds the content folder and keeps the answer in one static optional: contentDir() fills it on
 * first use, setContentDir() replaces it, and resetContentDir() empties it so that the next call
 * searches again.
 */
#include "engine/core/Paths.h"

#include <cstdlib>
#include <optional>
#include <system_error>

#ifndef MOTOSTUNT_INSTALL_CONTENT_DIR
#define MOTOSTUNT_INSTALL_CONTENT_DIR ""
#endif

namespace engine {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path>& overridden() {
    static std::optional<fs::path> dir;
    return dir;
}

bool holdsContent(const fs::path& dir) {
    std::error_code ec;
    // With an error_code, a missing or unreadable path counts as no content instead of throwing.
    return !dir.empty() && fs::is_regular_file(dir / "scenes" / "index.json", ec);
}

std::optional<fs::path> searchUp(fs::path from) {
    std::error_code ec;
    for (int depth = 0; depth < 8 && !from.empty(); ++depth) {
        if (holdsContent(from / "content")) return fs::weakly_canonical(from / "content", ec);
        // The root is its own parent, so the climb ends there.
        if (from == from.parent_path()) break;
        from = from.parent_path();
    }
    return std::nullopt;
}

fs::path executableDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // An empty path tells findContentDir() and searchUp() that there is no executable folder to
    // search from.
    return ec ? fs::path() : exe.parent_path();
}

}  // namespace

fs::path findContentDir(const fs::path& exeDir) {
    std::error_code ec;
    if (!exeDir.empty()) {
        // For /opt/game/bin this tries /opt/game/bin/content, then /opt/game/share/motostunt.
        for (const fs::path& candidate : {exeDir / "content", exeDir.parent_path() / "share" / "motostunt"})
            if (holdsContent(candidate)) return fs::weakly_canonical(candidate, ec);
    }
    if (holdsContent(MOTOSTUNT_INSTALL_CONTENT_DIR)) return fs::path(MOTOSTUNT_INSTALL_CONTENT_DIR);
    if (const char* env = std::getenv("MOTOSTUNT_CONTENT_DIR"); env && *env) return fs::path(env);
    if (auto found = searchUp(exeDir)) return *found;
    if (auto found = searchUp(fs::current_path(ec))) return *found;
    // Nothing was found: the relative path is returned unchecked.
    return fs::path("content");
}

const std::filesystem::path& contentDir() {
    auto& o = overridden();
    if (!o) o = findContentDir(executableDir());
    return *o;
}

std::filesystem::path contentPath(std::string_view relative) { return contentDir() / fs::path(relative); }

void setContentDir(std::filesystem::path dir) { overridden() = std::move(dir); }
void resetContentDir() { overridden().reset(); }

}  // namespace engine
