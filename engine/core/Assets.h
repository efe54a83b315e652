#pragma once
// Assets named in content as "asset:sounds/skid.wav". Modules register one loader per asset type
// (audio registers AudioClip, ...); each file is loaded once and shared.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>

namespace engine {

class Assets {
public:
    // Reads one file; on failure returns null and sets `error`.
    template <class T> using Loader =
        std::function<std::shared_ptr<T>(const std::filesystem::path& file, std::string& error)>;

    // A type registered as one the game can do without (sounds) only warns when its file is
    // missing or unreadable: the content still loads, with that field empty.
    enum class IfMissing { Error, Warn };
    template <class T> static void registerLoader(Loader<T> loader, IfMissing ifMissing = IfMissing::Error) {
        registerErased(typeid(T), [loader = std::move(loader)](const std::filesystem::path& f, std::string& e) {
            return std::static_pointer_cast<void>(loader(f, e));
        });
        if (ifMissing == IfMissing::Warn) markOptional(typeid(T));
    }
    static bool isOptional(std::type_index type);
    // `ref` is "asset:sounds/x.wav" or "sounds/x.wav" (relative to content/). Null (and `error`)
    // when the path leaves content/, the file is missing, or no loader exists for T.
    template <class T> static std::shared_ptr<T> load(std::string_view ref, std::string* error = nullptr) {
        std::string e;
        auto p = std::static_pointer_cast<T>(loadErased(typeid(T), ref, e));
        if (error) *error = e;
        return p;
    }

    using ErasedLoader = std::function<std::shared_ptr<void>(const std::filesystem::path&, std::string&)>;
    static void registerErased(std::type_index type, ErasedLoader loader);
    static void markOptional(std::type_index type);
    static bool hasLoader(std::type_index type);
    static std::shared_ptr<void> loadErased(std::type_index type, std::string_view ref, std::string& error);
    // "asset:..." for a loaded asset, empty for one that did not come from a file.
    static std::string refOf(const void* asset);
    static void clearCache();
};

}  // namespace engine
