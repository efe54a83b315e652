#pragma once
// Reflection: every component and plain record declares its fields and public operations once,
//
//     template <class V> void reflect(V& v) {
//         v.field("finishPoint", finishPoint);
//         v.property("enabled", &Foo::isOn, &Foo::setOn);   // getter / setter pair
//         v.method("LevelSpecificDecisions", &Foo::LevelSpecificDecisions);
//     }
//
// and the same declaration serves content loading, validation, UI event bindings, scenarios and
// `inspect`. Types without a member `reflect` may provide `engineReflect(T&, V&)` found by ADL.
//
// Field kinds: bool, integers, float, double, std::string, enums declared with ENGINE_ENUM,
// Vec2/Vec3/Vec4, Quat (as Euler degrees), Color, Curve (a record), std::vector<T> of any kind,
// nested records, Ref<SceneObject>, Ref<C> / C* of a component C, assets (std::shared_ptr<T>,
// loaded through engine::Assets), templates (engine::PrefabRef) and raw JSON constants (JsonText).
//
// Everything below reduces a field to a type-erased Value {address, TypeInfo}; the loaders, the
// scenario runner and the inspector work on Values in .cpp files, so this header stays light.
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/core/SceneObject.h"  // Ref<SceneObject> fields need the complete type
#include "engine/math/Math.h"

namespace engine {

class Component;
class SceneObject;

// A JSON value kept as text (compact dump); used for constant arguments of UI event bindings.
struct JsonText {
    std::string text;  // empty: no value
    bool empty() const { return text.empty(); }
    bool operator==(const JsonText&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Enumerations: declare the member names once, after the enum, at namespace scope:
//     enum control { mobile, accelaration };
//     ENGINE_ENUM(control, mobile, accelaration)
// or inside the class that declares a nested enum: ENGINE_NESTED_ENUM(control, mobile, accelaration).
// Content may name a member ("mobile") or give its value (0).

struct EnumInfo {
    std::string typeName;
    std::vector<std::pair<std::string, int64_t>> members;

    const std::string* nameOf(int64_t value) const;  // null when no member has that value
    bool valueOf(std::string_view name, int64_t& out) const;
    bool hasValue(int64_t value) const { return nameOf(value) != nullptr; }
    // Splits the stringised member list ("a, b, c") and pairs it with the values.
    static EnumInfo make(const char* typeName, const char* memberList, const int64_t* values, size_t count);
};

#define ENGINE_ENUM_BODY_(E, ...)                                                                                     \
    {                                                                                                                 \
        static const ::engine::EnumInfo info = [] {                                                                   \
            using enum E;                                                                                             \
            const E values[] = {__VA_ARGS__};                                                                         \
            int64_t raw[sizeof(values) / sizeof(values[0])];                                                          \
            for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i) raw[i] = static_cast<int64_t>(values[i]); \
            return ::engine::EnumInfo::make(#E, #__VA_ARGS__, raw, sizeof(raw) / sizeof(raw[0]));                     \
        }();                                                                                                          \
        return info;                                                                                                  \
    }
#define ENGINE_ENUM(E, ...) \
    [[maybe_unused]] inline const ::engine::EnumInfo& engineEnumInfo(E*) ENGINE_ENUM_BODY_(E, __VA_ARGS__)
#define ENGINE_NESTED_ENUM(E, ...) friend const ::engine::EnumInfo& engineEnumInfo(E*) ENGINE_ENUM_BODY_(E, __VA_ARGS__)

// ---------------------------------------------------------------------------------------------
// Type descriptions.

enum class Kind : uint8_t {
    Bool,
    Int,
    Float,
    String,
    Enum,
    Vec2,
    Vec3,
    Vec4,
    Quat,
    Color,
    List,
    Record,
    ObjectRef,
    ComponentRef,
    Asset,
    Prefab,
    Json
};

class FieldSink;

struct TypeInfo {
    Kind kind;
    std::string name;             // for messages: "float", "Vec3", "list of CurveKey", "BikeController"
    void* (*create)() = nullptr;  // new default value
    void (*destroy)(void*) = nullptr;
    void (*copy)(void* dst, const void* src) = nullptr;  // assignment
    // Bool, Int, Enum: integer access. Float: floating access.
    int64_t (*getInt)(const void*) = nullptr;
    void (*setInt)(void*, int64_t) = nullptr;
    double (*getFloat)(const void*) = nullptr;
    void (*setFloat)(void*, double) = nullptr;
    // The values the C++ type holds (Int), or its largest magnitude (Float): readers refuse the
    // rest instead of wrapping or rounding to infinity.
    int64_t intMin = 0, intMax = 0;
    double floatMax = 0;
    const EnumInfo* enumInfo = nullptr;
    // List
    const TypeInfo* element = nullptr;
    size_t (*listSize)(const void*) = nullptr;
    void (*listResize)(void*, size_t) = nullptr;
    void* (*listAt)(void*, size_t) = nullptr;
    // Record: visits the fields (and, when the sink asks, properties and methods) of an instance.
    void (*visit)(void* self, FieldSink&) = nullptr;
    // ObjectRef / ComponentRef
    bool (*accepts)(Object*) = nullptr;  // the target has the referenced type
    Object* (*getRef)(const void*) = nullptr;
    void (*setRef)(void*, Object*) = nullptr;
    // Asset
    const std::type_info* assetType = nullptr;
    std::shared_ptr<void> (*getAsset)(const void*) = nullptr;
    void (*setAsset)(void*, std::shared_ptr<void>) = nullptr;
};

// A typed address: a field, an argument, a list element.
struct Value {
    void* ptr = nullptr;
    const TypeInfo* type = nullptr;
    explicit operator bool() const { return ptr != nullptr; }
};

// An owned value of a described type (method arguments and results, property reads).
class Boxed {
public:
    Boxed() = default;
    explicit Boxed(const TypeInfo& t) : ptr_(t.create()), type_(&t) {}
    Boxed(void* adopted, const TypeInfo& t) : ptr_(adopted), type_(&t) {}
    Boxed(Boxed&& o) noexcept : ptr_(std::exchange(o.ptr_, nullptr)), type_(o.type_) {}
    Boxed& operator=(Boxed&& o) noexcept {
        if (this != &o) {
            reset();
            ptr_ = std::exchange(o.ptr_, nullptr);
            type_ = o.type_;
        }
        return *this;
    }
    ~Boxed() { reset(); }
    Value value() const { return {ptr_, type_}; }
    explicit operator bool() const { return ptr_ != nullptr; }
    void reset() {
        if (ptr_) type_->destroy(ptr_);
        ptr_ = nullptr;
    }

private:
    void* ptr_ = nullptr;
    const TypeInfo* type_ = nullptr;
};

template <class T> const TypeInfo& typeOf();

// Member function pointers are stored by value; 16 bytes holds any of them with this ABI.
struct FnStorage {
    alignas(void*) unsigned char bytes[2 * sizeof(void*)];
    template <class F> void put(F f) {
        static_assert(sizeof(F) <= sizeof(bytes));
        std::memcpy(bytes, &f, sizeof(F));
    }
    template <class F> F get() const {
        F f;
        std::memcpy(&f, bytes, sizeof(F));
        return f;
    }
};

struct MethodInfo {
    const char* name = nullptr;
    int arity = 0;  // 0 .. 3
    const TypeInfo* args[3] = {};
    const TypeInfo* result = nullptr;  // null for void
    // `args` holds `arity` values of the argument types; the result is empty for void.
    Boxed (*invoke)(const MethodInfo&, void* self, const Value* args) = nullptr;
    FnStorage fn;
};

struct PropertyInfo {
    const char* name = nullptr;
    const TypeInfo* type = nullptr;
    Boxed (*get)(const PropertyInfo&, void* self) = nullptr;
    void (*set)(const PropertyInfo&, void* self, const void* value) = nullptr;  // null: read-only
    FnStorage getter, setter;
};

// Receives what a reflect() declaration lists. Properties and methods are described only when
// the sink asks for them, so plain field walks (loading) stay cheap.
class FieldSink {
public:
    virtual ~FieldSink() = default;
    virtual void onField(const char* name, Value v) = 0;
    virtual void onProperty(const PropertyInfo&, void* /*self*/) {}
    virtual void onMethod(const MethodInfo&, void* /*self*/) {}
    bool wantsMembers = false;  // properties and methods
    bool wantsMethods = true;   // with wantsMembers: false leaves out the methods (loaders)
};

namespace detail {

template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type { using Element = T; };
template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using Target = T; };
template <class T> struct IsShared : std::false_type {};
template <class T> struct IsShared<std::shared_ptr<T>> : std::true_type { using Target = T; };

template <class A> using Arg = std::remove_cvref_t<A>;

// Calls a member function (const or not: Fn says which) with arguments unboxed from `args`.
template <class Obj, class Fn, class R, class... A>
Boxed invokeThrough(const MethodInfo& m, void* self, const Value* args) {
    Fn fn = m.fn.get<Fn>();
    Obj* obj = static_cast<Obj*>(self);
    auto call = [&]<size_t... I>(std::index_sequence<I...>)->decltype(auto) {
        return (obj->*fn)(*static_cast<Arg<A>*>(args[I].ptr)...);
    };
    if constexpr (std::is_void_v<R>) {
        call(std::index_sequence_for<A...>{});
        return {};
    } else {
        return Boxed(new std::remove_cvref_t<R>(call(std::index_sequence_for<A...>{})),
                     typeOf<std::remove_cvref_t<R>>());
    }
}
template <class T, class C, class R, class... A>
Boxed invokeMember(const MethodInfo& m, void* self, const Value* args) {
    return invokeThrough<T, R (C::*)(A...), R, A...>(m, self, args);
}
template <class T, class C, class R, class... A>
Boxed invokeConstMember(const MethodInfo& m, void* self, const Value* args) {
    return invokeThrough<const T, R (C::*)(A...) const, R, A...>(m, self, args);
}
template <class R, class... A> Boxed invokeFree(const MethodInfo& m, void*, const Value* args) {
    using Fn = R (*)(A...);
    Fn fn = m.fn.get<Fn>();
    auto call = [&]<size_t... I>(std::index_sequence<I...>)->decltype(auto) {
        return fn(*static_cast<Arg<A>*>(args[I].ptr)...);
    };
    if constexpr (std::is_void_v<R>) {
        call(std::index_sequence_for<A...>{});
        return {};
    } else {
        return Boxed(new std::remove_cvref_t<R>(call(std::index_sequence_for<A...>{})),
                     typeOf<std::remove_cvref_t<R>>());
    }
}

template <class R, class... A> MethodInfo describeMethod(const char* name) {
    static_assert(sizeof...(A) <= 3, "reflected operations take at most three arguments");
    MethodInfo m;
    m.name = name;
    m.arity = static_cast<int>(sizeof...(A));
    int i = 0;
    ((m.args[i++] = &typeOf<Arg<A>>()), ...);
    (void)i;
    if constexpr (!std::is_void_v<R>) m.result = &typeOf<std::remove_cvref_t<R>>();
    return m;
}

}  // namespace detail

// The visitor handed to reflect(); T is the type whose reflect() is running, so operations of a
// base class are called on the right sub-object.
template <class T> class Reflector {
public:
    Reflector(FieldSink& sink, T* self) : sink_(sink), self_(self) {}

    template <class F> void field(const char* name, F& member) {
        sink_.onField(name, Value{const_cast<std::remove_const_t<F>*>(&member), &typeOf<std::remove_const_t<F>>()});
    }

    template <class C, class R, class... A> void method(const char* name, R (C::*fn)(A...)) {
        if (!sink_.wantsMembers || !sink_.wantsMethods) return;
        MethodInfo m = detail::describeMethod<R, A...>(name);
        m.invoke = &detail::invokeMember<T, C, R, A...>;
        m.fn.put(fn);
        sink_.onMethod(m, self_);
    }
    template <class C, class R, class... A> void method(const char* name, R (C::*fn)(A...) const) {
        if (!sink_.wantsMembers || !sink_.wantsMethods) return;
        MethodInfo m = detail::describeMethod<R, A...>(name);
        m.invoke = &detail::invokeConstMember<T, C, R, A...>;
        m.fn.put(fn);
        sink_.onMethod(m, self_);
    }
    template <class R, class... A> void method(const char* name, R (*fn)(A...)) {
        if (!sink_.wantsMembers || !sink_.wantsMethods) return;
        MethodInfo m = detail::describeMethod<R, A...>(name);
        m.invoke = &detail::invokeFree<R, A...>;
        m.fn.put(fn);
        sink_.onMethod(m, self_);
    }

    // A value read and written through accessors; the setter may be omitted (read-only).
    template <class C, class G> void property(const char* name, G (C::*getter)() const) {
        if (!sink_.wantsMembers) return;
        sink_.onProperty(describeProperty<C, G>(name, getter), self_);
    }
    template <class C, class G, class S> void property(const char* name, G (C::*getter)() const, void (C::*setter)(S)) {
        if (!sink_.wantsMembers) return;
        static_assert(std::is_same_v<std::remove_cvref_t<G>, std::remove_cvref_t<S>>,
                      "getter and setter of a property must agree on the type");
        PropertyInfo p = describeProperty<C, G>(name, getter);
        p.setter.put(setter);
        p.set = [](const PropertyInfo& pi, void* self, const void* v) {
            auto fn = pi.setter.get<void (C::*)(S)>();
            (static_cast<T*>(self)->*fn)(*static_cast<const std::remove_cvref_t<S>*>(v));
        };
        sink_.onProperty(p, self_);
    }

private:
    template <class C, class G> PropertyInfo describeProperty(const char* name, G (C::*getter)() const) {
        using V = std::remove_cvref_t<G>;
        PropertyInfo p;
        p.name = name;
        p.type = &typeOf<V>();
        p.getter.put(getter);
        p.get = [](const PropertyInfo& pi, void* self) {
            auto fn = pi.getter.get<G (C::*)() const>();
            return Boxed(new V((static_cast<const T*>(self)->*fn)()), typeOf<V>());
        };
        return p;
    }

    FieldSink& sink_;
    T* self_;
};

template <class T>
concept MemberReflectable = requires(T& t, Reflector<T>& r) {
    t.reflect(r);
};
template <class T>
concept AdlReflectable = requires(T& t, Reflector<T>& r) {
    engineReflect(t, r);
};
template <class T>
concept Reflectable = MemberReflectable<T> || AdlReflectable<T>;
template <class T>
concept DeclaredEnum = std::is_enum_v<T> && requires {
    engineEnumInfo(static_cast<T*>(nullptr));
};

// Describes the fields of an instance to a sink.
template <class T> void reflectInto(T& obj, FieldSink& sink) {
    Reflector<T> r(sink, &obj);
    if constexpr (MemberReflectable<T>) obj.reflect(r);
    else engineReflect(obj, r);
}

namespace detail {
std::string demangle(const char* mangled);
// Component-ness is decided in Reflect.cpp's terms, without including Component.h here.
template <class T> Object* asObject(T* p) { return p; }

template <class T> void fillCommon(TypeInfo& t) {
    if constexpr (std::is_default_constructible_v<T>) t.create = [] { return static_cast<void*>(new T()); };
    t.destroy = [](void* p) { delete static_cast<T*>(p); };
    if constexpr (std::is_copy_assignable_v<T>)
        t.copy = [](void* d, const void* s) { *static_cast<T*>(d) = *static_cast<const T*>(s); };
}

template <class T> TypeInfo makeTypeInfo() {
    TypeInfo t{};
    fillCommon<T>(t);
    if constexpr (std::is_same_v<T, bool>) {
        t.kind = Kind::Bool;
        t.name = "bool";
        t.getInt = [](const void* p) -> int64_t { return *static_cast<const bool*>(p) ? 1 : 0; };
        t.setInt = [](void* p, int64_t v) { *static_cast<bool*>(p) = v != 0; };
    } else if constexpr (std::is_integral_v<T>) {
        t.kind = Kind::Int;
        t.name = "int";
        t.getInt = [](const void* p) { return static_cast<int64_t>(*static_cast<const T*>(p)); };
        t.setInt = [](void* p, int64_t v) { *static_cast<T*>(p) = static_cast<T>(v); };
        t.intMin = static_cast<int64_t>(std::numeric_limits<T>::min());
        t.intMax = static_cast<uint64_t>(std::numeric_limits<T>::max()) > static_cast<uint64_t>(INT64_MAX)
                       ? INT64_MAX
                       : static_cast<int64_t>(std::numeric_limits<T>::max());
    } else if constexpr (std::is_floating_point_v<T>) {
        t.kind = Kind::Float;
        t.name = std::is_same_v<T, float> ? "float" : "double";
        t.getFloat = [](const void* p) { return static_cast<double>(*static_cast<const T*>(p)); };
        t.setFloat = [](void* p, double v) { *static_cast<T*>(p) = static_cast<T>(v); };
        t.floatMax = static_cast<double>(std::numeric_limits<T>::max());
    } else if constexpr (std::is_same_v<T, std::string>) {
        t.kind = Kind::String;
        t.name = "string";
    } else if constexpr (std::is_enum_v<T>) {
        static_assert(DeclaredEnum<T>, "declare the enum's members with ENGINE_ENUM before reflecting it");
        t.kind = Kind::Enum;
        t.enumInfo = &engineEnumInfo(static_cast<T*>(nullptr));
        t.name = t.enumInfo->typeName;
        t.getInt = [](const void* p) { return static_cast<int64_t>(*static_cast<const T*>(p)); };
        t.setInt = [](void* p, int64_t v) { *static_cast<T*>(p) = static_cast<T>(v); };
    } else if constexpr (std::is_same_v<T, Vec2>) {
        t.kind = Kind::Vec2;
        t.name = "Vec2";
    } else if constexpr (std::is_same_v<T, Vec3>) {
        t.kind = Kind::Vec3;
        t.name = "Vec3";
    } else if constexpr (std::is_same_v<T, Vec4>) {
        t.kind = Kind::Vec4;
        t.name = "Vec4";
    } else if constexpr (std::is_same_v<T, Quat>) {
        t.kind = Kind::Quat;
        t.name = "Quat";
    } else if constexpr (std::is_same_v<T, Color>) {
        t.kind = Kind::Color;
        t.name = "Color";
    } else if constexpr (std::is_same_v<T, JsonText>) {
        t.kind = Kind::Json;
        t.name = "json";
    } else if constexpr (std::is_same_v<T, PrefabRef>) {
        t.kind = Kind::Prefab;
        t.name = "prefab";
    } else if constexpr (IsVector<T>::value) {
        using E = typename IsVector<T>::Element;
        t.kind = Kind::List;
        t.element = &typeOf<E>();
        t.name = "list of " + t.element->name;
        t.listSize = [](const void* p) { return static_cast<const T*>(p)->size(); };
        t.listResize = [](void* p, size_t n) { static_cast<T*>(p)->resize(n); };
        t.listAt = [](void* p, size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
    } else if constexpr (IsRef<T>::value) {
        using U = typename IsRef<T>::Target;
        t.kind = std::is_same_v<U, SceneObject> ? Kind::ObjectRef : Kind::ComponentRef;
        t.name = std::is_same_v<U, SceneObject> ? std::string("object") : demangle(typeid(U).name());
        t.accepts = [](Object* o) { return dynamic_cast<U*>(o) != nullptr; };
        t.getRef = [](const void* p) -> Object* { return asObject<U>(static_cast<const T*>(p)->get()); };
        t.setRef = [](void* p, Object* o) { *static_cast<T*>(p) = T(dynamic_cast<U*>(o)); };
    } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<Object, std::remove_pointer_t<T>>) {
        using U = std::remove_pointer_t<T>;
        t.kind = std::is_same_v<U, SceneObject> ? Kind::ObjectRef : Kind::ComponentRef;
        t.name = std::is_same_v<U, SceneObject> ? std::string("object") : demangle(typeid(U).name());
        t.create = [] { return static_cast<void*>(new T(nullptr)); };
        t.accepts = [](Object* o) { return dynamic_cast<U*>(o) != nullptr; };
        t.getRef = [](const void* p) -> Object* { return asObject<U>(*static_cast<const T*>(p)); };
        t.setRef = [](void* p, Object* o) { *static_cast<T*>(p) = dynamic_cast<U*>(o); };
    } else if constexpr (IsShared<T>::value) {
        using U = typename IsShared<T>::Target;
        t.kind = Kind::Asset;
        t.name = "asset " + demangle(typeid(U).name());
        t.assetType = &typeid(U);
        t.getAsset = [](const void* p) -> std::shared_ptr<void> { return *static_cast<const T*>(p); };
        t.setAsset = [](void* p, std::shared_ptr<void> a) { *static_cast<T*>(p) = std::static_pointer_cast<U>(a); };
    } else if constexpr (Reflectable<T>) {
        t.kind = Kind::Record;
        t.name = demangle(typeid(T).name());
        t.visit = [](void* self, FieldSink& s) { reflectInto(*static_cast<T*>(self), s); };
    } else {
        static_assert(sizeof(T) == 0, "this type cannot be reflected: give it a reflect() or use a supported kind");
    }
    return t;
}

}  // namespace detail

template <class T> const TypeInfo& typeOf() {
    static const TypeInfo info = detail::makeTypeInfo<T>();
    return info;
}

// ---------------------------------------------------------------------------------------------
// Walking described values (implemented in Reflect.cpp).

// A named member of a record: a plain field (value set) or a property (property set).
struct Member {
    const char* name = nullptr;
    Value value;
    const PropertyInfo* property = nullptr;
    void* self = nullptr;  // the record that owns a property
};

// The fields of a record, in declaration order; with members, properties too.
std::vector<Member> fieldsOf(Value record, bool withProperties = false);
// A field or property by name; false when the record has none of that name.
// For a property, `box` receives the current value and `out.value` points into it.
bool findMember(Value record, std::string_view name, Member& out, Boxed& box);
// Copies of the operations a record declares (their names stay valid: they are literals).
std::vector<MethodInfo> methodsOf(Value record);
bool findMethod(Value record, std::string_view name, MethodInfo& out);
// Writes `src` into a field or through a property setter. False (and a reason) for a read-only property.
bool writeMember(const Member& m, Value src, std::string* error = nullptr);

// ---------------------------------------------------------------------------------------------
// Registration: components by type name, global records by name. Modules register in functions
// (engine::registerCoreComponents(), ...) that app/ calls; static initialisers would be dropped
// by the linker from static libraries.

struct ComponentType {
    std::string name;
    const TypeInfo* type = nullptr;  // the record describing T
    std::unique_ptr<Component> (*create)() = nullptr;
    void* (*self)(Component&) = nullptr;  // the T inside the component
    bool (*isInstance)(const Component&) = nullptr;
};

void registerComponentType(ComponentType t);
const ComponentType* findComponentType(std::string_view name);
// The registered type of a component, by its ENGINE_TYPE name; null when unregistered.
const ComponentType* componentTypeOf(const Component& c);
// The reflected record of a component (type null when its type is not registered).
Value reflectComponent(Component& c);
std::vector<const ComponentType*> componentTypes();

// Registers T under the name its ENGINE_TYPE gives it.
template <class T> void registerComponent() {
    static_assert(std::is_same_v<typename T::EngineTypeSelf, T>,
                  "put ENGINE_TYPE(Name) in the class itself: it inherits its base's type name");
    ComponentType t;
    t.name = T::kTypeName;
    t.type = &typeOf<T>();
    if constexpr (std::is_default_constructible_v<T>) t.create = [] { return std::unique_ptr<Component>(new T()); };
    t.self = [](Component& c) -> void* { return static_cast<T*>(&c); };
    t.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    registerComponentType(std::move(t));
}

// A global record reachable by name from scenarios ("GameManager.CurrentLevel", "Time.timeScale").
// The getter is asked each time, so a record that is recreated stays reachable.
void registerGlobalValue(std::string name, std::function<Value()> get);
template <class T> void registerGlobal(std::string name, T& instance) {
    registerGlobalValue(std::move(name), [p = &instance] { return Value{p, &typeOf<T>()}; });
}
template <class T> void registerGlobal(std::string name, std::function<T*()> get) {
    registerGlobalValue(std::move(name), [get = std::move(get)] {
        T* p = get();
        return Value{p, p ? &typeOf<T>() : nullptr};
    });
}
Value findGlobal(std::string_view name);  // empty when unknown (or its getter gives null)
std::vector<std::string> globalNames();

// Registers the engine core's own components and globals ("Time").
void registerCoreComponents();

}  // namespace engine
