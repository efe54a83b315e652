#pragma once
// A component lives on exactly one scene object. Behaviours (below) add the enabled flag and hooks.
#include <string>

#include "engine/core/Object.h"

// Put ENGINE_TYPE(Name) in the public section of every component class: it gives the type the name
// that content files, the inspector and scenarios use, and the only place that name is written.
// registerComponent<T>() takes it from here; `EngineTypeSelf` lets registration notice a class
// that forgot the macro and would otherwise register under its base's name.
#define ENGINE_TYPE(T)                           \
    using EngineTypeSelf = T;                    \
    static constexpr const char* kTypeName = #T; \
    const char* typeName() const override { return kTypeName; }

namespace engine {

class SceneObject;
class Transform;

class Component : public Object {
public:
    ~Component() override = default;

    SceneObject& object() const { return *owner_; }
    Transform& transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool compareTag(std::string_view t) const;

    // The registered type name ("BikeController"), used by content files, inspect and scenarios.
    virtual const char* typeName() const { return "Component"; }

    template <class T> T* getComponent() const;
    template <class T> T* getComponentInParent() const;
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;

protected:
    Component() = default;

private:
    friend class SceneObject;
    SceneObject* owner_ = nullptr;
};

}  // namespace engine
