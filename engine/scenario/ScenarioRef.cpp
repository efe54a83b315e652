/*
 * Turns a text reference such as "Time.timeScale", "#Type.member" or "/Root/Child#Type.member"
 * into a live value or a callable operation, and compares values with expected JSON. resolveRef
 * picks a starting record (a global, a component or an object) and then takes one step per dot
 * segment, each giving a new pointer and type. These pointers lead into live objects or into
 * temporaries that the RefTarget owns, so the target must be kept while its value or operation is
 * in use. refValueJson gives the JSON form that compareJson can check.
 */
#include "engine/scenario/ScenarioRef.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/App.h"
#include "engine/core/JsonParse.h"
#include "engine/core/ReflectJson.h"

namespace engine {

using nlohmann::json;

// A scene object seen as a record, so paths and checks treat it like any component.
struct ObjectFacade {
    // Not owned: the facade can be used only while the scene object exists.
    SceneObject* o;

    std::string name() const { return o->name; }
    void setName(std::string n) { o->name = std::move(n); }
    std::string tag() const { return o->tag; }
    void setTag(std::string t) { o->tag = std::move(t); }
    int layer() const { return o->layer; }
    void setLayer(int l) { o->layer = l; }
    bool activeSelf() const { return o->activeSelf(); }
    void setActiveSelf(bool a) { o->setActive(a); }
    bool activeInHierarchy() const { return o->activeInHierarchy(); }
    Vec3 position() const { return o->transform().position(); }
    void setPosition(Vec3 p) { o->transform().setPosition(p); }
    Vec3 localPosition() const { return o->transform().localPosition(); }
    void setLocalPosition(Vec3 p) { o->transform().setLocalPosition(p); }
    Vec3 eulerAngles() const { return o->transform().eulerAngles(); }
    void setEulerAngles(Vec3 e) { o->transform().setEulerAngles(e); }
    Vec3 localEulerAngles() const { return o->transform().localEulerAngles(); }
    void setLocalEulerAngles(Vec3 e) { o->transform().setLocalEulerAngles(e); }
    Vec3 localScale() const { return o->transform().localScale(); }
    void setLocalScale(Vec3 s) { o->transform().setLocalScale(s); }
    Vec3 forward() const { return o->transform().forward(); }
    Vec3 up() const { return o->transform().up(); }
    Vec3 right() const { return o->transform().right(); }
    int childCount() const { return o->transform().childCount(); }
    std::string path() const { return o->path(); }
    // Does the same as writing the activeSelf property, but as an operation, so a reference like
    // "/Root#GameObject.SetActive" can be called.
    void SetActive(bool a) { o->setActive(a); }

    template <class V> void reflect(V& v) {
        v.property("name", &ObjectFacade::name, &ObjectFacade::setName);
        v.property("tag", &ObjectFacade::tag, &ObjectFacade::setTag);
        v.property("layer", &ObjectFacade::layer, &ObjectFacade::setLayer);
        v.property("activeSelf", &ObjectFacade::activeSelf, &ObjectFacade::setActiveSelf);
        // Entries given a getter only, here and below, follow from the hierarchy or the rotation
        // and have no setter.
        v.property("activeInHierarchy", &ObjectFacade::activeInHierarchy);
        v.property("position", &ObjectFacade::position, &ObjectFacade::setPosition);
        v.property("localPosition", &ObjectFacade::localPosition, &ObjectFacade::setLocalPosition);
        v.property("eulerAngles", &ObjectFacade::eulerAngles, &ObjectFacade::setEulerAngles);
        v.property("localEulerAngles", &ObjectFacade::localEulerAngles, &ObjectFacade::setLocalEulerAngles);
        v.property("localScale", &ObjectFacade::localScale, &ObjectFacade::setLocalScale);
        v.property("forward", &ObjectFacade::forward);
        v.property("up", &ObjectFacade::up);
        v.property("right", &ObjectFacade::right);
        v.property("childCount", &ObjectFacade::childCount);
        v.property("path", &ObjectFacade::path);
        v.method("SetActive", &ObjectFacade::SetActive);
    }
};

// These are defined here, after ObjectFacade, because destroying the owned facades needs the
// complete type, which is defined in this source file.
RefTarget::RefTarget() = default;
RefTarget::~RefTarget() = default;
RefTarget::RefTarget(RefTarget&&) noexcept = default;
RefTarget& RefTarget::operator=(RefTarget&&) noexcept = default;

namespace {

// Gives at least one piece, even for empty text, so callers may take front() and begin() + 1
// unchecked. "a..b" gives "a", "" and "b". The pieces are views into the input, which must outlive
// them.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    while (true) {
        const size_t p = s.find(sep);
        out.push_back(s.substr(0, p));
        if (p == std::string_view::npos) break;
        s = s.substr(p + 1);
    }
    return out;
}

// Each facade is allocated on its own, so values that point to it stay valid when the list of
// facades grows.
Value facadeOf(RefTarget& t, SceneObject& o) {
    t.facades.push_back(std::make_unique<ObjectFacade>(ObjectFacade{&o}));
    return Value{t.facades.back().get(), &typeOf<ObjectFacade>()};
}

SceneObject* findObject(App& app, std::string_view path) {
    if (path.empty()) return nullptr;
    if (path.front() != '/') {
        // Without a leading slash the whole text is one object name, looked up in the active scene
        // before the persistent one.
        if (SceneObject* o = app.scene().findAnyByName(path)) return o;
        return app.persistentScene().findAnyByName(path);
    }
    path.remove_prefix(1);
    const size_t slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    // "/A/B/C" splits into the root "A" and the rest "B/C"; for "/A" the rest is empty and the
    // root itself is the answer.
    const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (Scene* s : {&app.scene(), &app.persistentScene()})
        for (SceneObject* r : s->roots()) {
            // Root names may repeat. When the rest is not found under one root, the loop goes on
            // to the next of the same name.
            if (r->destroyed() || r->name != rootName) continue;
            if (rest.empty()) return r;
            if (Transform* t = r->transform().find(rest)) return &t->object();
        }
    return nullptr;
}

// One step into a value: a member of a record, an index of a list, a part of a vector, or through a reference.
bool step(RefTarget& t, Value cur, std::string_view seg, Value& next, std::string& error) {
    const TypeInfo& type = *cur.type;
    if (type.kind == Kind::ObjectRef || type.kind == Kind::ComponentRef) {
        // A reference uses up no segment: it is followed first, then the same segment is applied
        // to the object or component behind it. So "target.name" reads the name of the referenced
        // object.
        Object* o = type.getRef(cur.ptr);
        if (!o) {
            error = fmt::format("the reference before '{}' is empty", seg);
            return false;
        }
        if (auto* so = dynamic_cast<SceneObject*>(o)) cur = facadeOf(t, *so);
        else {
            cur = reflectComponent(*static_cast<Component*>(o));
            if (!cur) {
                error = fmt::format("'{}' is not a registered component type", static_cast<Component*>(o)->typeName());
                return false;
            }
        }
        return step(t, cur, seg, next, error);
    }
    if (type.kind == Kind::Record) {
        Boxed box;
        if (!findMember(cur, seg, t.member, box)) {
            error = fmt::format("{} has no field '{}'", type.name, seg);
            return false;
        }
        // A property's value sits in the box, and next may point into it. Moving the box into the
        // target keeps it alive for later steps, such as the ".x" after a position property.
        if (box) t.keep.push_back(std::move(box));
        next = t.member.value;
        // Holds for the last step only. After "position.x" the flag is false again, though
        // t.member still describes position.
        t.isMember = true;
        return true;
    }
    t.isMember = false;
    if (type.kind == Kind::List) {
        size_t i = 0;
        auto [p, ec] = std::from_chars(seg.data(), seg.data() + seg.size(), i);
        // The whole segment must be digits: "1x" stops early, and "-1" or an empty segment fails
        // to parse as unsigned.
        if (ec != std::errc() || p != seg.data() + seg.size()) {
            error = fmt::format("'{}' is not an index into a {}", seg, type.name);
            return false;
        }
        if (i >= type.listSize(cur.ptr)) {
            error = fmt::format("index {} is past the end of a list of {}", i, type.listSize(cur.ptr));
            return false;
        }
        next = Value{type.listAt(cur.ptr, i), type.element};
        return true;
    }
    static const std::string_view xyzw = "xyzw", rgba = "rgba";
    // n is the number of named parts, 0 for types without any, which then fall through to the
    // error. A Vec2 searches only "xy", so ".z" on it is an error.
    int n = type.kind == Kind::Vec2 ? 2 : type.kind == Kind::Vec3 ? 3 : type.kind == Kind::Vec4 ? 4 : 0;
    std::string_view names = xyzw;
    if (type.kind == Kind::Color) n = 4, names = rgba;
    if (n && seg.size() == 1 && names.substr(0, static_cast<size_t>(n)).find(seg[0]) != std::string_view::npos) {
        // Relies on the parts being consecutive floats from the start of the value, in the order
        // of the names: "y" is offset 1, and "b" of a color is offset 2.
        next = Value{static_cast<float*>(cur.ptr) + names.find(seg[0]), &typeOf<float>()};
        return true;
    }
    error = fmt::format("cannot go into '{}' of a {}", seg, type.name);
    return false;
}

}  // namespace

// Tries three forms in turn; an empty cur means none has matched yet. On success a call fills
// method and methodSelf, and a read fills value, except for a bare object, which sets only
// t.object. On failure error holds the reason and the target may be partly filled.
bool resolveRef(App& app, std::string_view ref, RefTarget& t, std::string& error, bool forCall) {
    // Drops the facades and boxes of an earlier resolve, so values taken from this target before
    // are no longer valid.
    t = RefTarget();
    std::vector<std::string_view> segs;
    Value cur;
    const size_t hash = ref.find('#');
    if (ref.empty()) {
        error = "empty REF";
        return false;
    }
    if (ref.front() != '/' && hash == std::string_view::npos) {
        // A global record first ("Time.timeScale"), else the first object of that name.
        const std::string_view first = ref.substr(0, ref.find('.'));
        // "Time.timeScale" looks up "Time" and leaves "timeScale" to walk. A global hides an
        // object of the same name. If there is no such global, the full text, dots included, is
        // tried as an object name further down.
        if (Value g = findGlobal(first); g) {
            cur = g;
            auto all = split(ref, '.');
            segs.assign(all.begin() + 1, all.end());
        }
    }
    if (!cur && hash == 0) {
        // "#Type.member": the first active component of that type, in hierarchy order, in the
        // active scene and then the persistent one.
        auto all = split(ref.substr(1), '.');
        const std::string_view typeName = all.front();
        for (Scene* scene : {&app.scene(), &app.persistentScene()}) {
            scene->visitActive([&](SceneObject& o) {
                for (auto& c : o.components()) {
                    // Components of unregistered types are passed over here, while the
                    // "object#Type" form below finds them and reports them.
                    const ComponentType* ct = componentTypeOf(*c);
                    if (!ct || ct->name != typeName) continue;
                    // Only a Behaviour can be switched off; other components count as long as the
                    // visit reaches their object.
                    if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->enabled()) continue;
                    t.object = &o;
                    t.component = c.get();
                    // Returning false ends the visit at the first match; the check after it then
                    // skips the persistent scene.
                    return false;
                }
                return true;
            });
            if (t.component) break;
        }
        if (!t.component) {
            error = fmt::format("no active {} component", typeName);
            return false;
        }
        cur = reflectComponent(*t.component);
        segs.assign(all.begin() + 1, all.end());
    }
    if (!cur) {
        // Without a "#" the hash is npos, and substr takes the whole text as the object path.
        const std::string_view objPath = ref.substr(0, hash);
        t.object = findObject(app, objPath);
        if (!t.object) {
            error = fmt::format("no object '{}'", objPath);
            return false;
        }
        // A bare object is a full reference for a read: the value stays empty and refValueJson
        // answers with the object's path.
        if (hash == std::string_view::npos) {
            if (forCall) {
                error = fmt::format("'{}' names an object; name an operation as \"{}#Type.Operation\"", ref, ref);
                return false;
            }
            return true;
        }
        // Only the text after "#" is split, so an object name may hold dots, as in
        // "Ramp.01#Transform.position".
        auto all = split(ref.substr(hash + 1), '.');
        const std::string_view typeName = all.front();
        // Both names lead to the same facade, so either one reaches name and tag as well as
        // position. t.component stays null.
        if (typeName == "Transform" || typeName == "GameObject") {
            cur = facadeOf(t, *t.object);
        } else {
            for (auto& c : t.object->components()) {
                const ComponentType* ct = componentTypeOf(*c);
                // The second half matches unregistered types by their own name, so the error can
                // say "not registered" instead of "has no". Disabled components match too, unlike
                // in the "#Type" form.
                if ((ct && ct->name == typeName) || (!ct && typeName == c->typeName())) {
                    t.component = c.get();
                    cur = reflectComponent(*c);
                    break;
                }
            }
            if (!t.component) {
                error = fmt::format("'{}' has no {} component", t.object->path(), typeName);
                return false;
            }
            if (!cur) {
                error = fmt::format("{} is not a registered component type", typeName);
                return false;
            }
        }
        segs.assign(all.begin() + 1, all.end());
    }
    // For a call the last segment names the operation and is not walked: "A#B.c.Op" steps into c,
    // then looks for Op there. A read with no segments yields the whole record.
    const size_t walk = forCall ? (segs.empty() ? 0 : segs.size() - 1) : segs.size();
    if (forCall && segs.empty()) {
        error = fmt::format("'{}' names no operation", ref);
        return false;
    }
    for (size_t i = 0; i < walk; ++i) {
        Value next;
        if (!step(t, cur, segs[i], next, error)) return false;
        cur = next;
    }
    if (forCall) {
        // Through a reference, the operation belongs to the referenced component or object.
        if (cur.type->kind == Kind::ObjectRef || cur.type->kind == Kind::ComponentRef) {
            Object* o = cur.type->getRef(cur.ptr);
            if (!o) {
                error = "the reference holding the operation is empty";
                return false;
            }
            if (auto* so = dynamic_cast<SceneObject*>(o)) cur = facadeOf(t, *so);
            else cur = reflectComponent(*static_cast<Component*>(o));
        }
        // cur is empty when the referenced component's type is not registered, so it is tested
        // before the lookup and again in the message.
        if (!cur || !findMethod(cur, segs.back(), t.method)) {
            error = fmt::format("{} has no operation '{}'", cur ? cur.type->name : "it", segs.back());
            return false;
        }
        // May point to a facade held by t, so t has to live until the operation has been called.
        t.methodSelf = cur.ptr;
        return true;
    }
    t.value = cur;
    return true;
}

// Goes from the most exact answer to the least. After a resolve for a call the value is empty, so
// this describes the component, or gives the object's path if there is none. An operation on a
// global gives null.
json refValueJson(const RefTarget& t) {
    if (t.value) return toJson(t.value);
    if (t.component) return describeObject(t.component);
    if (t.object) return t.object->path();
    return nullptr;
}

namespace {

bool numeric(const json& j) { return j.is_number() || j.is_boolean(); }

// The tolerance is inclusive: 1.5 and 2.0 match at 0.5. Arrays must have equal length and apply it
// to each element; other kinds, objects included, must be exactly equal.
bool approxEq(const json& a, const json& b, double tol) {
    if (a.is_number() && b.is_number()) return std::abs(a.get<double>() - b.get<double>()) <= tol;
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!approxEq(a[i], b[i], tol)) return false;
        return true;
    }
    return a == b;
}

// Equality with float fields compared at float precision (0.1 from a file equals a float 0.1).
bool equalAs(const json& a, const TypeInfo* type, const json& b) {
    // An enum value arrives as its name, so an expected integer is compared with the number behind
    // that name. An expected name goes on to the plain comparison at the end.
    if (type && type->kind == Kind::Enum && b.is_number_integer()) {
        int64_t v = 0;
        if (a.is_string() && type->enumInfo->valueOf(a.get<std::string>(), v)) return v == b.get<int64_t>();
        return a == b;
    }
    if (a.is_number() && b.is_number()) {
        if (type && type->kind == Kind::Float && type->name == "float")
            return static_cast<float>(a.get<double>()) == static_cast<float>(b.get<double>());
        if (a.is_number_float() || b.is_number_float()) {
            // Vector parts and other floats reached without a type are single precision.
            return static_cast<float>(a.get<double>()) == static_cast<float>(b.get<double>());
        }
        // Only two integers get here, so 16777217 and 16777216 stay different, though as floats
        // they would be equal.
        return a == b;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        // Passing the element type on lets a list of enums match a list of integers. Vector parts
        // have no type and take the untyped number branch above.
        for (size_t i = 0; i < a.size(); ++i)
            if (!equalAs(a[i], type && type->kind == Kind::List ? type->element : nullptr, b[i])) return false;
        return true;
    }
    // A boolean equals only a boolean here: true is not equal to 1, although the ordering
    // operators below treat it as 1.
    return a == b;
}

}  // namespace

bool compareJson(const json& actual, const TypeInfo* type, const std::string& op, const json& expected, double tol,
                 std::string& detail) {
    bool ok = false;
    if (op == "eq") ok = equalAs(actual, type, expected);
    else if (op == "ne") ok = !equalAs(actual, type, expected);
    else if (op == "approx") ok = approxEq(actual, expected, tol);
    else if (op == "contains") {
        // Text looks for a substring, a list for an equal element. Other combinations leave ok
        // false.
        if (actual.is_string() && expected.is_string())
            ok = actual.get<std::string>().find(expected.get<std::string>()) != std::string::npos;
        else if (actual.is_array())
            for (auto& e : actual)
                ok |= equalAs(e, type && type->kind == Kind::List ? type->element : nullptr, expected);
    } else {
        // Everything but eq, ne, approx and contains lands here and needs a number or boolean on
        // both sides.
        if (!numeric(actual) || !numeric(expected)) {
            detail =
                fmt::format("actual {} and expected {} are not both numbers", dumpJson(actual), dumpJson(expected));
            return false;
        }
        // true and false compare as 1 and 0 (get<double> would throw on them).
        const auto number = [](const json& j) {
            return j.is_boolean() ? (j.get<bool>() ? 1.0 : 0.0) : j.get<double>();
        };
        const double a = number(actual), b = number(expected);
        // Any op other than lt, le and gt compares as >=, so op must be a known name by now. True
        // against 0.5 with gt gives 1 > 0.5, which holds.
        ok = op == "lt" ? a < b : op == "le" ? a <= b : op == "gt" ? a > b : a >= b;
    }
    // Filled in on success as well, so a non-empty detail does not mean that the check failed.
    detail = fmt::format("actual {} {} {}", dumpJson(actual), op, dumpJson(expected));
    if (op == "approx") detail += fmt::format(" (tol {})", tol);
    return ok;
}

}  // namespace engine
