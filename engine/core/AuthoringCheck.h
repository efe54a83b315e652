#pragma once
// What a component type asks of its authoring beyond well-typed fields: a child it works on, a
// sibling component it plays through, objects of a chain that must line up. The loader runs these
// checks once a scene or template is built and its references are resolved; a failed check is a
// content error like any other (file, JSON location, object), so the scene does not start.
//
//     engine::addAuthoringCheck(&activeObject::checkAuthoring);
//     void activeObject::checkAuthoring(engine::AuthoringReport& report) const {
//         if (transform().childCount() == 0) report.error("", "needs a child to hide and show");
//     }
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ContentLoader.h"

namespace engine {

class Scene;

class AuthoringReport {
public:
    // Cheap to make: the object's path is worked out only for an error.
    AuthoringReport(const Scene& scene, bool wholeScene, const Component& component, const std::string& file,
                    const std::string& location, std::vector<ContentError>& errors,
                    const std::vector<const void*>* leftOut = nullptr)
        : scene_(scene),
          wholeScene_(wholeScene),
          component_(component),
          file_(file),
          location_(location),
          errors_(errors),
          leftOut_(leftOut) {}

    // `field` is a dotted path into the component's fields ("Levels.0.Objectives.2.FinishPoint"),
    // or empty for the component as a whole.
    void error(std::string_view field, std::string message);

    // False while a template is checked on its own: its references to objects outside it are
    // empty then, and only its users can tell whether they hold.
    bool wholeScene() const { return wholeScene_; }
    const Scene& scene() const { return scene_; }
    // True when `field` (a reference field of the component) pointed into a root the run left
    // unbuilt (setUnbuiltRoots): it is empty on purpose.
    bool leftOut(const void* field) const;

private:
    const Scene& scene_;
    bool wholeScene_;
    const Component& component_;
    const std::string& file_;
    const std::string& location_;
    std::vector<ContentError>& errors_;
    const std::vector<const void*>* leftOut_;
};

using AuthoringCheck = std::function<void(const Component&, AuthoringReport&)>;

// Registers the check of one component type, by its ENGINE_TYPE name; registering again replaces it.
void addAuthoringCheck(std::string_view typeName, AuthoringCheck check);
template <class T> void addAuthoringCheck(void (T::*check)(AuthoringReport&) const) {
    addAuthoringCheck(T::kTypeName,
                      [check](const Component& c, AuthoringReport& r) { (static_cast<const T&>(c).*check)(r); });
}

// Whether a type has a check: the loader keeps the sites of those components only.
bool hasAuthoringCheck(std::string_view typeName);

// Where a component was written: the file and JSON location of its entry.
struct ComponentSite {
    Ref<Component> component;
    std::string file, location;
};

// Runs the registered checks on the components that are still there. `leftOut`: the reference
// fields that pointed into unbuilt roots.
void runAuthoringChecks(const Scene& scene, const std::vector<ComponentSite>& sites, bool wholeScene,
                        std::vector<ContentError>& errors, const std::vector<const void*>* leftOut = nullptr);

}  // namespace engine
