/*
 * Loads content files through one loader per type and shares the results. A ref is reduced to a
 * path below the content folder, looked up by type and path, and only a miss reaches the loader,
 * whose result is then cached. The typed templates in the header wrap these erased calls and cast
 * the pointer back. Everything works on one process-wide state without a lock, so calls from
 * several threads must not overlap.
 */
#include "engine/core/Assets.h"

#include <fmt/format.h>

#include <map>
#include <set>

#include "engine/core/Paths.h"
#include "engine/core/ReflectJson.h"

namespace engine {

namespace {
struct AssetState {
    std::map<std::type_index, Assets::ErasedLoader> loaders;
    // The type is part of the key, so one file loaded as two types gives two entries and the cast
    // back to T in load() stays valid.
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache;
    // Keyed by address, which identifies an asset only while the cache keeps it alive; clearCache
    // therefore empties both maps together.
    std::map<const void*, std::string> refs;
    std::set<std::type_index> optional;
};
// Never destroyed: the process's end frees what it holds, with no walk over every asset at exit.
AssetState& state() {
    static AssetState* s = new AssetState;
    return *s;
}
}  // namespace

void Assets::registerErased(std::type_index type, ErasedLoader loader) { state().loaders[type] = std::move(loader); }

bool Assets::hasLoader(std::type_index type) { return state().loaders.count(type) != 0; }

void Assets::markOptional(std::type_index type) { state().optional.insert(type); }

bool Assets::isOptional(std::type_index type) { return state().optional.count(type) != 0; }

std::shared_ptr<void> Assets::loadErased(std::type_index type, std::string_view ref, std::string& error) {
    std::string rel;
    if (!contentRelative(ref, "asset:", rel, error)) return nullptr;
    auto& s = state();
    // The key uses the reduced path, so "asset:sounds/x.wav" and "sounds/x.wav" share one entry.
    auto key = std::make_pair(type, rel);
    if (auto it = s.cache.find(key); it != s.cache.end()) return it->second;
    auto loader = s.loaders.find(type);
    if (loader == s.loaders.end()) {
        error = fmt::format("asset:{}: no loader is registered for this kind of asset", rel);
        return nullptr;
    }
    const auto file = contentPath(rel);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = fmt::format("asset:{}: missing file", rel);
        return nullptr;
    }
    std::string why;
    auto asset = loader->second(file, why);
    if (!asset) {
        error = fmt::format("asset:{}: {}", rel, why.empty() ? "could not be read" : why);
        return nullptr;
    }
    // Only a success is stored: after a failure the next call looks for the file and runs the
    // loader again.
    s.cache[key] = asset;
    s.refs[asset.get()] = "asset:" + rel;
    return asset;
}

std::string Assets::refOf(const void* asset) {
    auto& r = state().refs;
    auto it = r.find(asset);
    return it == r.end() ? std::string() : it->second;
}

// Loaders and optional marks stay. An asset still held elsewhere survives, but refOf no longer
// knows it and the next load makes a second copy.
void Assets::clearCache() {
    state().cache.clear();
    state().refs.clear();
}

}  // namespace engine
