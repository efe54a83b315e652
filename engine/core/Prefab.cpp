/*
 * Turns prefab paths into references and references into live scene objects. load() logs whatever
 * problems it meets, and both instantiate() overloads go through spawn(), which builds the copy
 * inside a build scope, places it and only then makes it live. The marks are a separate shared
 * list of weak references that add() fills and take() empties.
 */
#include "engine/core/Prefab.h"

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/PrefabData.h"
#include "engine/core/ReflectJson.h"

namespace engine {

namespace {
std::vector<Ref<SceneObject>>& marks() {
    static std::vector<Ref<SceneObject>> m;
    return m;
}
}  // namespace

void PersistentMarks::add(SceneObject& root) { marks().push_back(Ref<SceneObject>(&root)); }

std::vector<Ref<SceneObject>> PersistentMarks::take() {
    std::vector<Ref<SceneObject>> out;
    // The swap leaves the shared list empty, so each mark is handed out once.
    out.swap(marks());
    return out;
}

PrefabRef PrefabRef::load(std::string_view path) {
    std::vector<ContentError> errors;
    std::string rel, error;
    if (!contentRelative(path, "prefab:", rel, error)) {
        log::error("prefab '{}': {}", path, error);
        return {};
    }
    PrefabRef r = loadPrefabRef(rel, errors);
    for (auto& e : errors) log::error("{}", e.text());
    return r;
}

const std::string& PrefabRef::rootName() const {
    static const std::string none;
    return data_ ? data_->rootName : none;
}

namespace {
// position and rotation come as a pair, both set or both null: only position is tested before both
// are dereferenced.
SceneObject* spawn(const PrefabData* data, const std::string& path, Transform* parent, const Vec3* position,
                   const Quat* rotation) {
    if (!data) {
        log::error("The Object you want to instantiate is null.");
        return nullptr;
    }
    App* app = App::currentOrNull();
    if (!app) {
        log::error("prefab:{} cannot be instantiated without a running app", path);
        return nullptr;
    }
    // A parent decides the scene and must already belong to one.
    Scene& scene = parent ? *parent->object().scene() : app->scene();
    std::vector<ContentError> errors;
    scene.beginBuild();
    SceneObject* root = PrefabAccess::build(*data, scene, parent, errors);
    // Placed before it goes live, so awake already sees its pose.
    if (root && position) root->transform().setPositionAndRotation(*position, *rotation);
    scene.endBuild();
    for (auto& e : errors) log::error("{}", e.text());
    if (!root) return nullptr;
    // One build error rejects the whole copy. It is destroyed before makeLive(), so the caller
    // gets a complete object or null.
    if (!errors.empty()) {
        scene.destroy(*root);
        return nullptr;
    }
    root->name = data->rootName + "(Clone)";
    scene.makeLive(*root);
    return root;
}
}  // namespace

SceneObject* PrefabRef::instantiate(Transform* parent) const {
    return spawn(data_.get(), path_, parent, nullptr, nullptr);
}

SceneObject* PrefabRef::instantiate(const Vec3& position, const Quat& rotation, Transform* parent) const {
    return spawn(data_.get(), path_, parent, &position, &rotation);
}

}  // namespace engine
