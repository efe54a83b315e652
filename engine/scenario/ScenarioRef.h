#pragma once
// REF paths of scenario files:
//   "/A/B"                         an object from a scene root (active or not)
//   "/A/B#Type.field.sub.0.x"      a component's field, dotted through records, list indices,
//                                  vector parts and references into the referenced component / object
//   "Name#Type.field"              the first object of that name, active or not, in hierarchy order
//   "#Type.field"                  the first active (and enabled) component of that type, in
//                                  hierarchy order, in the active scene, then the persistent one
//   "Global.field", "Global.Op"    a registered global record
// "#Transform" and "#GameObject" reach the object itself: name, tag, layer, activeSelf,
// activeInHierarchy, position, localPosition, eulerAngles, localEulerAngles, localScale, childCount,
// and the operation SetActive.
#include <deque>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/core/Reflect.h"

namespace engine {

class App;
class SceneObject;
class Component;
struct ObjectFacade;

struct RefTarget {
    SceneObject* object = nullptr;  // the object the path named (null for globals)
    Component* component = nullptr;
    Value value;    // the value reached (for an object: none)
    Member member;  // when the last segment named a field or property
    bool isMember = false;
    MethodInfo method;  // when asked for an operation
    void* methodSelf = nullptr;

    RefTarget();
    ~RefTarget();
    RefTarget(RefTarget&&) noexcept;
    RefTarget& operator=(RefTarget&&) noexcept;

    std::deque<Boxed> keep;                             // property values read on the way
    std::deque<std::unique_ptr<ObjectFacade>> facades;  // objects seen as records
};

// Resolves a REF. With `forCall`, the last segment names an operation. False and a reason otherwise.
bool resolveRef(App& app, std::string_view ref, RefTarget& out, std::string& error, bool forCall = false);

// The JSON view of what a REF names: a value, an object's path, or null when it names nothing.
nlohmann::json refValueJson(const RefTarget& t);

// Comparisons of scenario checks. `op` is eq, ne, lt, le, gt, ge, approx or contains; `actualType`
// (may be null) lets enumerations compare by name or value and floats at float precision.
bool compareJson(const nlohmann::json& actual, const TypeInfo* actualType, const std::string& op,
                 const nlohmann::json& expected, double tol, std::string& detail);

}  // namespace engine
