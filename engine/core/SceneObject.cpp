/*
 * Turns changes of an object's active flag or component list into activation and deactivation of
 * its behaviours. setActive compares the hierarchy state before and after the flip, and attach
 * checks it for the newcomer; the scene does the actual enabling. Propagation handles an object's
 * own components before its children. Until an object is live, both only record state.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"

namespace engine {

Transform& Component::transform() const { return owner_->transform(); }
const std::string& Component::name() const { return owner_->name; }
const std::string& Component::tag() const { return owner_->tag; }
bool Component::compareTag(std::string_view t) const { return owner_->tag == t; }

SceneObject::SceneObject(Scene& scene, std::string n) : name(std::move(n)), scene_(&scene), transform_(*this) {}

SceneObject::~SceneObject() = default;

bool SceneObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (!t->object().activeSelf_) return false;
    return true;
}

void SceneObject::setActive(bool active) {
    if (active == activeSelf_) return;
    // Under an inactive parent both samples are false, so the flag changes but no hook runs.
    const bool was = activeInHierarchy();
    activeSelf_ = active;
    const bool now = activeInHierarchy();
    if (was != now && live_ && !destroyPending_) propagateActivation(now);
}

void SceneObject::propagateActivation(bool nowActive) {
    if (!live_) return;
    // Hooks may add components or children; walk by index and re-check the state before each call.
    for (size_t i = 0; i < components_.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(components_[i].get());
        if (!b) continue;
        if (nowActive) {
            if (!activeInHierarchy()) break;
            scene_->activateBehaviour(*b);
        } else {
            if (b->live_) scene_->disableBehaviour(*b);
            // Independent of the live_ test above: a behaviour that is not live can still own
            // sequences.
            if (b->sequenceCount_ > 0)
                if (Scheduler* s = Scheduler::currentOrNull()) s->stopAllOf(*b);
        }
    }
    // Copied, since a hook that adds or moves children would invalidate iteration over the
    // original list.
    const std::vector<Transform*> children = transform_.children();
    for (Transform* child : children) {
        SceneObject& c = child->object();
        // A child switched off itself keeps its state, and so does its subtree.
        if (c.activeSelf_ && c.activeInHierarchy() == nowActive) c.propagateActivation(nowActive);
    }
}

Component& SceneObject::attach(std::unique_ptr<Component> c) {
    // Set before activation, because hooks reach their object through owner_.
    c->owner_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    if (live_ && activeInHierarchy())
        if (auto* b = dynamic_cast<Behaviour*>(&ref)) scene_->activateBehaviour(*b);
    return ref;
}

std::string SceneObject::path() const {
    std::string p;
    // For B under A, p grows from "/B" to "/A/B".
    for (const Transform* t = &transform_; t; t = t->parent()) p = "/" + t->object().name + p;
    return p;
}

}  // namespace engine
