/*
 * Finds the method a binding names by reflection, turns its argument into the method's parameter
 * type and makes the call. Both forms of invoke and check go through run; they differ only in
 * whether an event value is supplied and whether the call is made. run resolves the target, then
 * looks at the arity, then builds the argument, so a failure at any stage returns before anything
 * is called. Nothing is remembered between calls: each one searches the object's components again.
 */
#include "engine/core/EventBinding.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/ReflectJson.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {

struct Target {
    SceneObject* object = nullptr;
    void* self = nullptr;
    MethodInfo method;
    bool setActive = false;  // the object's own SetActive(bool)
};

bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// With a component name given, the first component of that type decides: if it lacks the
// operation, the search fails without trying a second one of the same type. With no name,
// components are tried in order.
bool findTarget(const EventBinding& b, Target& t, std::string* error) {
    t.object = b.object.get();
    if (!t.object) return fail(error, fmt::format("the binding of '{}' has no object", b.operation));
    if (b.operation.empty()) return fail(error, "the binding names no operation");
    for (auto& c : t.object->components()) {
        const ComponentType* ct = componentTypeOf(*c);
        if (!b.component.empty() && (!ct || ct->name != b.component)) continue;
        Value rec = reflectComponent(*c);
        if (rec && findMethod(rec, b.operation, t.method)) {
            t.self = rec.ptr;
            return true;
        }
        if (!b.component.empty())
            return fail(error,
                        fmt::format("{} on '{}' has no operation '{}'", b.component, t.object->path(), b.operation));
    }
    if (!b.component.empty())
        return fail(error, fmt::format("'{}' has no {} component", t.object->path(), b.component));
    // Reached only when no component was named and none has the operation, so a component's own
    // SetActive takes precedence over the object's.
    if (b.operation == "SetActive") {
        t.setActive = true;
        return true;
    }
    return fail(error, fmt::format("nothing on '{}' has an operation '{}'", t.object->path(), b.operation));
}

// The argument for the call: the constant when one is authored, else the event's value if any.
bool makeArgument(const EventBinding& b, const TypeInfo& type, const float* eventValue, Boxed& out,
                  std::string* error) {
    out = Boxed(type);
    if (!b.argument.empty()) {
        // The false turns exceptions off, so malformed text yields a discarded value here instead
        // of throwing.
        auto j = nlohmann::json::parse(b.argument.text, nullptr, false);
        JsonReader reader;
        if (!readJson(out.value(), j, reader, "/argument")) {
            std::string why = reader.errors.empty() ? "unusable" : reader.errors.front().message;
            return fail(error, fmt::format("argument of '{}': {}", b.operation, why));
        }
        return true;
    }
    if (eventValue) {
        switch (type.kind) {
            case Kind::Float: type.setFloat(out.value().ptr, *eventValue); return true;
            case Kind::Int:
            // The cast drops the fraction: 2.9 becomes 2 and -2.9 becomes -2. For a bool, anything
            // but zero is true, so 0.2 counts as true.
            case Kind::Enum: type.setInt(out.value().ptr, static_cast<int64_t>(*eventValue)); return true;
            case Kind::Bool: type.setInt(out.value().ptr, *eventValue != 0.0f); return true;
            // Other kinds have no conversion from a float and end in the error below.
            default: break;
        }
    }
    return fail(error, fmt::format("'{}' needs an argument ({})", b.operation, type.name));
}

bool run(const EventBinding& b, const float* eventValue, bool call, std::string* error) {
    Target t;
    if (!findTarget(b, t, error)) return false;
    if (t.setActive) {
        Boxed arg;
        if (!makeArgument(b, typeOf<bool>(), eventValue, arg, error)) {
            // A check with neither constant nor event value gets this wording in place of
            // makeArgument's general one.
            if (!call && !eventValue && b.argument.empty())
                return fail(error, "SetActive needs an argument (true or false)");
            return false;
        }
        if (call) t.object->setActive(*static_cast<bool*>(arg.value().ptr));
        return true;
    }
    const MethodInfo& m = t.method;
    if (m.arity > 1)
        return fail(error, fmt::format("'{}' takes {} arguments; a binding passes at most one", b.operation, m.arity));
    if (m.arity == 0) {
        if (!b.argument.empty()) return fail(error, fmt::format("'{}' takes no argument", b.operation));
        if (call) m.invoke(m, t.self, nullptr);
        return true;
    }
    // A check cannot know which event will fire, so a missing constant passes here. An invoke
    // without an event value still fails, in makeArgument.
    if (!call && b.argument.empty()) return true;  // the event supplies it (a slider's value)
    Boxed arg;
    if (!makeArgument(b, *m.args[0], eventValue, arg, error)) return false;
    if (call) {
        // At arity 1 the address of a single Value serves as the argument list.
        Value v = arg.value();
        m.invoke(m, t.self, &v);
    }
    return true;
}

}  // namespace

bool EventBinding::invoke(std::string* error) const { return run(*this, nullptr, true, error); }
bool EventBinding::invoke(float eventValue, std::string* error) const { return run(*this, &eventValue, true, error); }
bool EventBinding::check(std::string* error) const { return run(*this, nullptr, false, error); }

// The loop walks the caller's own vector, so an operation must not add or remove bindings in it
// while it runs.
void invokeAll(const std::vector<EventBinding>& bindings) {
    for (const EventBinding& b : bindings) {
        std::string error;
        if (!b.invoke(&error)) log::error("{}", error);
    }
}

void invokeAll(const std::vector<EventBinding>& bindings, float eventValue) {
    for (const EventBinding& b : bindings) {
        std::string error;
        if (!b.invoke(eventValue, &error)) log::error("{}", error);
    }
}

}  // namespace engine
