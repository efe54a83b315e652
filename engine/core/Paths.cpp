#include "engine/core/Paths.h"

#include <cstdlib>
#include <optional>
#include <system_error>

namespace engine {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path>& overridden() {
    static std::optional<fs::path> dir;
    return dir;
}

std::optional<fs::path> searchUp(fs::path from) {
    std::error_code ec;
    for (int depth = 0; depth < 8 && !from.empty(); ++depth) {
        const fs::path candidate = from / "content";
        if (fs::exists(candidate / "README.md", ec)) return fs::weakly_canonical(candidate, ec);
        if (from == from.parent_path()) break;
        from = from.parent_path();
    }
    return std::nullopt;
}

fs::path locate() {
    if (const char* env = std::getenv("MOTOSTUNT_CONTENT_DIR"); env && *env) return fs::path(env);
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        if (auto found = searchUp(exe.parent_path())) return *found;
    if (auto found = searchUp(fs::current_path(ec))) return *found;
    return fs::path("content");
}

}  // namespace

const std::filesystem::path& contentDir() {
    auto& o = overridden();
    if (!o) o = locate();
    return *o;
}

std::filesystem::path contentPath(std::string_view relative) { return contentDir() / fs::path(relative); }

void setContentDir(std::filesystem::path dir) { overridden() = std::move(dir); }

}  // namespace engine
