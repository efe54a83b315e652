#pragma once
// A named object in a scene: tag, layer, active flag, transform and components.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

class SceneObject : public Object {
public:
    ~SceneObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;  // 0 .. 31, see the physics collision matrix

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    // Runs onEnable / onDisable (and awake the first time) on the subtree whose
    // active-in-hierarchy state changes; deactivation stops the sequences of its behaviours.
    void setActive(bool active);
    bool compareTag(std::string_view t) const { return tag == t; }
    bool destroyed() const { return destroyPending_; }

    // Adds a component. On a live, active object its awake and onEnable run before this returns.
    template <class T, class... Args> T& addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    // Adds an already constructed component (used by loaders that create components by type name).
    Component& attach(std::unique_ptr<Component> c);

    template <class T> T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> void getComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    // Self first, then up the parents.
    template <class T> T* getComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (auto* c = t->object().getComponent<T>()) return c;
        return nullptr;
    }
    // Depth first, self included; inactive objects only when asked.
    template <class T> T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* c = getComponent<T>()) return c;
        for (Transform* child : transform_.children())
            if (auto* c = child->object().getComponentInChildren<T>(includeInactive)) return c;
        return nullptr;
    }
    template <class T> void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return;
        getComponents<T>(out);
        for (Transform* child : transform_.children()) child->object().getComponentsInChildren<T>(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Path from the scene root, "/A/B".
    std::string path() const;

private:
    friend class Scene;
    friend class Behaviour;
    friend class Transform;
    explicit SceneObject(Scene& scene, std::string name);
    void propagateActivation(bool nowActive);

    Scene* scene_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool live_ = false;  // lifecycle hooks run only once the object is live (after loading)
    bool destroyPending_ = false;
};

template <class T> T* Component::getComponent() const { return owner_->getComponent<T>(); }
template <class T> T* Component::getComponentInParent() const { return owner_->getComponentInParent<T>(); }
template <class T> T* Component::getComponentInChildren(bool inc) const {
    return owner_->getComponentInChildren<T>(inc);
}

}  // namespace engine
