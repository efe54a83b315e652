#pragma once
// A UI event binding authored in content: on an event, call `operation` on `object` (on the
// component named `component`, or the first component that has the operation, or the object
// itself: "SetActive"), with a constant argument or, when none is given, the event's own value.
//
//     "onClick": [ {"object": "/Canvas/Menu", "operation": "SetActive", "argument": false} ]
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace engine {

struct EventBinding {
    Ref<SceneObject> object;
    std::string component;  // registered type name; empty: the first component with the operation
    std::string operation;
    JsonText argument;  // a constant; empty: the event's value (slider), or no argument

    template <class V> void reflect(V& v) {
        v.field("object", object);
        v.field("component", component);
        v.field("operation", operation);
        v.field("argument", argument);
    }

    // Calls the operation. False, with the reason, when the object is gone, nothing on it has the
    // operation, or the argument does not fit.
    bool invoke(std::string* error = nullptr) const;
    bool invoke(float eventValue, std::string* error = nullptr) const;
    // The same checks without calling (content validation).
    bool check(std::string* error) const;
};

// Invokes each binding in order; failures are logged as errors and do not stop the rest.
void invokeAll(const std::vector<EventBinding>& bindings);
void invokeAll(const std::vector<EventBinding>& bindings, float eventValue);

}  // namespace engine
