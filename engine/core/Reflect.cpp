/*
 * Answers questions about described records and keeps the registries of component types and named
 * globals. The member queries run a record's visit function with a small sink that collects or
 * searches what reflect() lists. What they return can be passed to writeMember(), which stores a
 * value through the type's copy function or a property's setter. The registries sit in one
 * function-local static that the register functions fill and the find functions read, so
 * registration has to come before look-up. registerCoreComponents() adds the clock and the text
 * asset loader.
 */
#include "engine/core/Reflect.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/TextAsset.h"
#include "engine/core/Time.h"

namespace engine {

// ---- enums ------------------------------------------------------------------------------------

const std::string* EnumInfo::nameOf(int64_t value) const {
    // When two names share a value, the one declared first is returned. The pointer refers into
    // members, so it lasts only as long as they stay unchanged.
    for (auto& [n, v] : members)
        if (v == value) return &n;
    return nullptr;
}

bool EnumInfo::valueOf(std::string_view name, int64_t& out) const {
    for (auto& [n, v] : members)
        if (n == name) {
            out = v;
            return true;
        }
    return false;
}

// The list must hold count names in the same order as values. For "mobile, accelaration" with 0
// and 1, the first pass takes "mobile" and leaves " accelaration"; the second finds no comma,
// takes the trimmed remainder and leaves rest empty.
EnumInfo EnumInfo::make(const char* typeName, const char* memberList, const int64_t* values, size_t count) {
    EnumInfo info;
    info.typeName = typeName;
    std::string_view rest(memberList);
    auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t')) s.remove_suffix(1);
        return s;
    };
    for (size_t i = 0; i < count; ++i) {
        size_t comma = rest.find(',');
        std::string_view item = trim(rest.substr(0, comma));
        info.members.emplace_back(std::string(item), values[i]);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
    return info;
}

namespace detail {
std::string demangle(const char* mangled) {
    int status = 0;
    // The returned buffer comes from malloc and is ours to free. On failure it is null, which
    // free() accepts, and the mangled name is used instead.
    char* out = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && out ? out : mangled;
    std::free(out);
    // "engine::Text" reads better as "Text" in messages.
    if (auto pos = name.rfind("::"); pos != std::string::npos && name.find('<') == std::string::npos)
        name = name.substr(pos + 2);
    // Names with template arguments come back whole: cutting at the last "::" would turn
    // "engine::Box<engine::Text>" into "Text>".
    return name;
}
}  // namespace detail

// ---- walking ----------------------------------------------------------------------------------

namespace {

// Each property adds an entry to both lists, and its Member has an empty value. fieldsOf() depends
// on this to pair them up again.
struct CollectSink : FieldSink {
    std::vector<Member>* out;
    std::vector<PropertyInfo>* props;
    void onField(const char* name, Value v) override { out->push_back(Member{name, v, nullptr, nullptr}); }
    void onProperty(const PropertyInfo& p, void* self) override {
        props->push_back(p);
        out->push_back(Member{p.name, {}, nullptr, self});
    }
};

// A visit cannot be stopped early, so found makes the first match win and the remaining members
// are passed over.
struct FindSink : FieldSink {
    std::string_view want;
    bool found = false;
    Member member;
    PropertyInfo prop;
    void onField(const char* name, Value v) override {
        if (!found && want == name) {
            found = true;
            member = Member{name, v, nullptr, nullptr};
        }
    }
    void onProperty(const PropertyInfo& p, void* self) override {
        if (!found && want == p.name) {
            found = true;
            prop = p;
            member = Member{p.name, {}, nullptr, self};
        }
    }
};

struct MethodSink : FieldSink {
    std::vector<MethodInfo>* out;
    // Pure virtual in FieldSink, so it has to be defined even though fields are of no interest
    // here.
    void onField(const char*, Value) override {}
    void onMethod(const MethodInfo& m, void*) override { out->push_back(m); }
};

}  // namespace

// Properties handed out by the walkers must outlive the call; they are interned per record type
// and name (their function pointers are the same for every instance of a type).
static const PropertyInfo* internProperty(const TypeInfo* record, const PropertyInfo& p) {
    // The key includes the record type because different records may use the same property name.
    // Entries are not removed and each sits behind its own unique_ptr, so returned pointers stay
    // valid as the map grows.
    static std::map<std::pair<const TypeInfo*, std::string>, std::unique_ptr<PropertyInfo>> interned;
    auto& slot = interned[{record, p.name}];
    if (!slot) slot = std::make_unique<PropertyInfo>(p);
    return slot.get();
}

std::vector<Member> fieldsOf(Value record, bool withProperties) {
    std::vector<Member> out;
    if (!record || record.type->kind != Kind::Record) return out;
    std::vector<PropertyInfo> props;
    CollectSink sink;
    sink.out = &out;
    sink.props = &props;
    sink.wantsMembers = withProperties;
    record.type->visit(record.ptr, sink);
    // pi counts properties only. For field a, property p, field b, only p has an empty value, so
    // it takes props[0].
    size_t pi = 0;
    for (auto& m : out)
        if (!m.value) m.property = internProperty(record.type, props[pi++]);
    return out;
}

bool findMember(Value record, std::string_view name, Member& out, Boxed& box) {
    if (!record || record.type->kind != Kind::Record) return false;
    FindSink sink;
    sink.want = name;
    sink.wantsMembers = true;
    record.type->visit(record.ptr, sink);
    if (!sink.found) return false;
    out = sink.member;
    if (!out.value) {
        // sink.prop dies with this call, so the member must point at the interned copy.
        out.property = internProperty(record.type, sink.prop);
        // The getter's result is a copy owned by box. Writing through out.value would change only
        // that copy, and box must outlive out.value.
        box = out.property->get(*out.property, out.self);
        out.value = box.value();
    }
    return true;
}

std::vector<MethodInfo> methodsOf(Value record) {
    std::vector<MethodInfo> out;
    if (!record || record.type->kind != Kind::Record) return out;
    MethodSink sink;
    sink.out = &out;
    sink.wantsMembers = true;
    record.type->visit(record.ptr, sink);
    return out;
}

bool findMethod(Value record, std::string_view name, MethodInfo& out) {
    for (auto& m : methodsOf(record))
        if (name == m.name) {
            out = m;
            return true;
        }
    return false;
}

// src must already have the member's type: its pointer is passed on untyped and no check is made
// here.
bool writeMember(const Member& m, Value src, std::string* error) {
    // Tested first because a property found by findMember() has a value that points into a box;
    // copying there would not reach the record.
    if (m.property) {
        if (!m.property->set) {
            if (error) *error = std::string("'") + m.name + "' is read-only";
            return false;
        }
        m.property->set(*m.property, m.self, src.ptr);
        return true;
    }
    // copy is null for types that are not copy-assignable.
    if (!m.value.type->copy) {
        if (error) *error = std::string("'") + m.name + "' cannot be assigned";
        return false;
    }
    m.value.type->copy(m.value.ptr, src.ptr);
    return true;
}

// ---- registries -------------------------------------------------------------------------------

namespace {
struct Registry {
    std::vector<std::unique_ptr<ComponentType>> types;
    // Points at the objects owned by types, whose addresses stay the same when that vector grows.
    std::map<std::string, ComponentType*, std::less<>> byName;
    std::map<std::string, std::function<Value()>, std::less<>> globals;
};
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

void registerComponentType(ComponentType t) {
    auto& r = registry();
    // A known name is overwritten in place, so pointers already handed out stay valid and see the
    // new description.
    if (auto it = r.byName.find(t.name); it != r.byName.end()) {
        *it->second = std::move(t);  // registering twice (tests, several app set-ups) is harmless
        return;
    }
    r.types.push_back(std::make_unique<ComponentType>(std::move(t)));
    // The name is read from the stored object because t has been moved from.
    r.byName[r.types.back()->name] = r.types.back().get();
}

const ComponentType* findComponentType(std::string_view name) {
    auto& r = registry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const ComponentType* componentTypeOf(const Component& c) {
    const ComponentType* t = findComponentType(c.typeName());
    // A matching name is not enough: self() casts without a check, so isInstance must first
    // confirm the class.
    return t && t->isInstance(c) ? t : nullptr;
}

Value reflectComponent(Component& c) {
    const ComponentType* t = componentTypeOf(c);
    if (!t) return {};
    return Value{t->self(c), t->type};
}

std::vector<const ComponentType*> componentTypes() {
    std::vector<const ComponentType*> out;
    for (auto& t : registry().types) out.push_back(t.get());
    return out;
}

void registerGlobalValue(std::string name, std::function<Value()> get) {
    // Registering a name again replaces its getter.
    registry().globals[std::move(name)] = std::move(get);
}

Value findGlobal(std::string_view name) {
    auto& g = registry().globals;
    auto it = g.find(name);
    if (it == g.end()) return {};
    Value v = it->second();
    // A getter may give null while its record does not exist; the caller then gets the same empty
    // Value as for an unknown name.
    return v.ptr ? v : Value{};
}

std::vector<std::string> globalNames() {
    std::vector<std::string> out;
    for (auto& [n, _] : registry().globals) out.push_back(n);
    return out;
}

// ---- core globals -----------------------------------------------------------------------------

namespace {
// The clock's settings and readings under the name "Time".
struct TimeRecord {
    // The record has no data of its own: each field is bound to the clock's variable, so writing
    // timeScale through it changes the running clock.
    template <class V> void reflect(V& v) {
        v.field("timeScale", Time::timeScale);
        v.field("fixedDeltaTime", Time::fixedDeltaTime);
        v.field("maximumDeltaTime", Time::maximumDeltaTime);
        v.field("deltaTime", Time::deltaTime);
        v.field("unscaledDeltaTime", Time::unscaledDeltaTime);
        v.field("time", Time::time);
        v.field("unscaledTime", Time::unscaledTime);
        v.field("realtimeSinceStartup", Time::realtimeSinceStartup);
        v.field("frameCount", Time::frameCount);
    }
};
// registerGlobal() keeps this object's address, so it needs static lifetime.
TimeRecord timeRecord;
}  // namespace

void registerCoreComponents() {
    registerGlobal("Time", timeRecord);
    Assets::registerLoader<TextAsset>([](const std::filesystem::path& file, std::string& error) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            error = "could not be read";
            // The type is spelled out because the lambda's return type is deduced and must match
            // the final return.
            return std::shared_ptr<TextAsset>();
        }
        std::stringstream ss;
        // An empty file sets the fail bit on ss, but str() still gives an empty string, so it
        // loads as an empty asset.
        ss << in.rdbuf();
        auto t = std::make_shared<TextAsset>();
        t->text = ss.str();
        return t;
    });
}

}  // namespace engine
