#include "game/frontend/ShowroomModel.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace game {

namespace {

// Copies the meshes of `from`'s subtree under `to`, keeping names and local placements.
void copyMeshes(engine::SceneObject& from, engine::SceneObject& to, engine::Scene& scene) {
    if (auto* filter = from.getComponent<engine::MeshFilter>()) {
        auto& f = to.addComponent<engine::MeshFilter>();
        f.copyShapeFrom(*filter);
    }
    if (auto* renderer = from.getComponent<engine::MeshRenderer>()) {
        auto& r = to.addComponent<engine::MeshRenderer>();
        r.material = renderer->material;
        r.castShadows = renderer->castShadows;
    }
    for (engine::Transform* child : from.transform().children()) {
        engine::SceneObject& c = child->object();
        // An animated figure stands in its bind pose without its animation: the stand shows the bike.
        if (!c.activeSelf() || c.getComponent<engine::Animator>()) continue;
        engine::SceneObject& copy = scene.createObject(c.name, &to.transform());
        copy.transform().setLocalPosition(child->localPosition());
        copy.transform().setLocalRotation(child->localRotation());
        copy.transform().setLocalScale(child->localScale());
        copyMeshes(c, copy, scene);
    }
}

}  // namespace

void ShowroomModel::awake() {
    if (built) return;
    built = true;
    if (!model) {
        engine::log::error("ShowroomModel on {}: no bike template", object().path());
        return;
    }
    engine::Scene& scene = *object().scene();
    // The copy is made under an inactive holder, so none of its behaviours ever wakes up.
    engine::SceneObject& holder = scene.createObject("ShowroomTemplate");
    holder.setActive(false);
    engine::SceneObject* copy = model.instantiate(&holder.transform());
    if (copy) copyMeshes(*copy, object(), scene);
    scene.destroy(holder);
}

}  // namespace game
