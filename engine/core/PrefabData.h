#pragma once
// Internals shared by the content loader and PrefabRef (not for game code).
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/ContentLoader.h"
#include "engine/core/Object.h"
#include "engine/core/Prefab.h"

namespace engine {

class Scene;

struct PrefabData {
    std::string path;      // relative to content/
    nlohmann::json root;   // the root object
    std::string rootName;  // its authored name
    // False while the template has been read and its layout checked but never built: a game run
    // leaves the check of a template named by a field to its first build, as most are never built
    // in a run (the bikes not chosen). A failed first build leaves it `broken`.
    mutable bool checked = true;
    mutable bool broken = false;
};

struct PrefabAccess {
    static PrefabRef make(std::string path, std::shared_ptr<const PrefabData> data) {
        PrefabRef r;
        r.path_ = std::move(path);
        r.data_ = std::move(data);
        return r;
    }
    static const PrefabData* data(const PrefabRef& r) { return r.data_.get(); }
    // Builds one instance below `parent` (or as a root) inside the scene's current build scope.
    static SceneObject* build(const PrefabData& data, Scene& scene, Transform* parent,
                              std::vector<ContentError>& errors);
};

// Roots of the scene being built that must survive later loads; taken once the scene is live.
struct PersistentMarks {
    static void add(SceneObject& root);
    static std::vector<Ref<SceneObject>> take();
};

}  // namespace engine
