/*
 * Converts between JSON and reflected C++ values, driven by the TypeInfo paired with each value.
 * readJson enters a recursive reader that picks a function by Kind, writes into the destination in
 * place and sends problems to the JsonReader, tagged with a JSON pointer to the spot. Lists and
 * records carry on after a bad entry, so one pass can report several errors. toJson walks the same
 * kinds in the other direction. The path helpers at the end turn object paths into live objects or
 * components, and content references into normalised relative paths.
 */
#include "engine/core/ReflectJson.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/App.h"
#include "engine/core/Assets.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/FileRead.h"
#include "engine/core/JsonParse.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/SceneObject.h"

namespace engine {

using nlohmann::json;

namespace {

// The articles are part of the text because wrongType drops it after "got", as in "expects true or
// false, got an integer".
const char* jsonTypeName(const json& j) {
    switch (j.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: return "an integer";
        case json::value_t::number_float: return "a number";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        default: return "an unexpected value";
    }
}

// Returns false after recording the error, so a reader can report and leave in one return
// statement.
bool wrongType(JsonReader& r, const std::string& loc, const TypeInfo& t, const json& j, const char* expected) {
    r.fail(loc, fmt::format("wrong type: {} expects {}, got {}", t.name, expected, jsonTypeName(j)));
    return false;
}

// The limit is symmetric around zero. Infinities and NaN fail isfinite whatever max is, even when
// max is the largest double.
bool finiteIn(double d, double max) { return std::isfinite(d) && std::abs(d) <= max; }

// Parts outside float's range are refused: rounding them would make infinities.
bool readFloats(const json& j, float* out, size_t n) {
    // The length must match exactly, which lets readColor try three parts and then four without
    // ambiguity.
    if (!j.is_array() || j.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        // The is_number test has to come first, since get<double> throws on a string or null. The
        // range is checked as a double, before narrowing: 1e39 is a fine double but is past
        // float's limit of about 3.4e38. Parts ahead of a refused one have already been stored in
        // out.
        if (!j[i].is_number() || !finiteIn(j[i].get<double>(), std::numeric_limits<float>::max())) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

// Accepts "#rrggbb" and "#rrggbbaa" in either letter case. "#ff8000" gives r = 255/255 = 1, g =
// 128/255, about 0.502, b = 0 and a = 1. On failure c may hold some channels already, so readColor
// parses into a local and copies it only on success.
bool parseHexColor(const std::string& s, Color& c) {
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    // Reads the two hex digits starting at index at. For "ff" v goes 15, then 15 * 16 + 15 = 255.
    // The length test above guarantees that both characters exist.
    auto byte = [&](size_t at, float& out) {
        unsigned v = 0;
        for (size_t i = at; i < at + 2; ++i) {
            const char ch = s[i];
            v *= 16;
            if (ch >= '0' && ch <= '9') v += static_cast<unsigned>(ch - '0');
            else if (ch >= 'a' && ch <= 'f') v += static_cast<unsigned>(ch - 'a' + 10);
            else if (ch >= 'A' && ch <= 'F') v += static_cast<unsigned>(ch - 'A' + 10);
            else return false;
        }
        out = static_cast<float>(v) / 255.0f;
        return true;
    };
    // Alpha is preset because the seven-character form never reaches byte(7), which would read
    // past its digits.
    c.a = 1;
    return byte(1, c.r) && byte(3, c.g) && byte(5, c.b) && (s.size() == 7 || byte(7, c.a));
}

}  // namespace

// Escapes one key for use in a JSON pointer, where '/' separates parts and '~' starts an escape:
// "a/b~c" becomes "a~1b~0c". Working character by character keeps the '~' of a fresh escape from
// being escaped again.
std::string jsonPointerPart(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

PrefabRef JsonReader::prefab(const std::string& relative, std::vector<ContentError>& errors) {
    return loadPrefabRef(relative, errors);
}

void JsonReader::warn(const std::string& location, const std::string& message) {
    log::warning("{}: {}", location, message);
}

// Resolves the path at once against live objects, so it needs a current App; without one the
// reference fails with an error. The field is written only when an object was found.
bool JsonReader::reference(Value field, const std::string& path, const std::string&, std::string& error) {
    App* app = App::currentOrNull();
    if (!app) {
        error = "no running scene to resolve '" + path + "' in";
        return false;
    }
    std::vector<SceneObject*> roots = app->scene().roots();
    // Persistent roots go after the scene's own, and resolveReference takes the first match, so an
    // object of the running scene wins over a persistent one with the same path.
    for (SceneObject* r : app->persistentScene().roots()) roots.push_back(r);
    Object* o = resolveReference(roots, path, *field.type, error);
    if (!o) return false;
    field.type->setRef(field.ptr, o);
    return true;
}

namespace {

// One reader per kind of value; each reports its own errors and returns false on any. `loc` is
// the value's JSON pointer, a buffer that nested readers extend and put back: a location is only
// ever needed for an error or a reference, and building one per value was most of a field's cost.

bool readValue(Value dst, const json& j, JsonReader& r, std::string& loc);

// Same escaping as jsonPointerPart, but written straight into the shared location buffer, so no
// temporary string is made per key.
void appendPointerPart(std::string& loc, std::string_view key) {
    loc += '/';
    for (char c : key) {
        if (c == '~') loc += "~0";
        else if (c == '/') loc += "~1";
        else loc += c;
    }
}

void appendIndex(std::string& loc, size_t i) {
    // A 64-bit index has at most 20 digits, so to_chars cannot run out of room. It writes no
    // terminating zero, hence the append by range.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
    loc += '/';
    loc.append(digits, end);
}

// Strict: 0, 1 and "true" are refused rather than converted.
bool readBool(Value dst, const json& j, JsonReader& r, std::string& loc) {
    if (!j.is_boolean()) return wrongType(r, loc, *dst.type, j, "true or false");
    dst.type->setInt(dst.ptr, j.get<bool>() ? 1 : 0);
    return true;
}

// A whole number in the field's own range: 3 and 3.0 are read; 3.5, 1e300 and 2^63 into an int are not.
bool readInt(Value dst, const json& j, JsonReader& r, std::string& loc) {
    const TypeInfo& t = *dst.type;
    int64_t v = 0;
    bool inRange = true;
    // Unsigned must be tested first, because is_number_integer is also true for unsigned values.
    // Comparing as uint64_t before the cast stops a value above INT64_MAX from wrapping to a
    // negative number that might pass the range test below.
    if (j.is_number_unsigned()) {
        inRange = j.get<uint64_t>() <= static_cast<uint64_t>(t.intMax);
        v = inRange ? static_cast<int64_t>(j.get<uint64_t>()) : 0;
    } else if (j.is_number_integer()) {
        v = j.get<int64_t>();
    } else if (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>()) {
        // Cast only what an int64 holds (2^63 itself does not).
        const double d = j.get<double>();
        // The bounds sit just inside the int64 limits of about 9.223e18, since casting a double
        // that does not fit is undefined behaviour. 1e300 equals its own floor, so it gets this
        // far and is reported as out of range, not as a wrong type. NaN never equals its floor and
        // ends up in the wrong type branch.
        inRange = d > -9.2e18 && d < 9.2e18;
        v = inRange ? static_cast<int64_t>(d) : 0;
    } else {
        return wrongType(r, loc, t, j, "a whole number");
    }
    if (!inRange || v < t.intMin || v > t.intMax) {
        r.fail(loc, fmt::format("{} is outside the range of {} ({} .. {})", dumpJson(j), t.name, t.intMin, t.intMax));
        return false;
    }
    t.setInt(dst.ptr, v);
    return true;
}

// Integers are welcome here too, as is_number covers them. The limit comes from the type's
// floatMax, so the narrowing behind setFloat is checked per field type.
bool readFloat(Value dst, const json& j, JsonReader& r, std::string& loc) {
    const TypeInfo& t = *dst.type;
    if (!j.is_number()) return wrongType(r, loc, t, j, "a number");
    const double d = j.get<double>();
    if (!finiteIn(d, t.floatMax)) {
        r.fail(loc, fmt::format("{} is outside the range of {}", dumpJson(j), t.name));
        return false;
    }
    t.setFloat(dst.ptr, d);
    return true;
}

bool readString(Value dst, const json& j, JsonReader& r, std::string& loc) {
    if (!j.is_string()) return wrongType(r, loc, *dst.type, j, "a string");
    *static_cast<std::string*>(dst.ptr) = j.get<std::string>();
    return true;
}

// Takes a member's name or its integer value. A float such as 1.0 is a wrong type here, although
// readInt would accept it for an integer field.
bool readEnum(Value dst, const json& j, JsonReader& r, std::string& loc) {
    const TypeInfo& t = *dst.type;
    int64_t v = 0;
    if (j.is_string()) {
        if (!t.enumInfo->valueOf(j.get_ref<const std::string&>(), v)) {
            // The valid names are listed in the message, so whoever edits the file can correct it
            // without looking up the enum.
            std::string names;
            for (auto& [n, _] : t.enumInfo->members) {
                if (!names.empty()) names += ", ";
                names += n;
            }
            r.fail(loc, fmt::format("'{}' is not a member of {} ({})", printable(j.get_ref<const std::string&>()),
                                    t.name, names));
            return false;
        }
    } else if (j.is_number_integer()) {
        // An unsigned value above INT64_MAX is no member either; read it as one that cannot match.
        v = j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX) ? INT64_MIN
                                                                                           : j.get<int64_t>();
        if (!t.enumInfo->hasValue(v)) {
            r.fail(loc, fmt::format("{} has no member with value {}", t.name, dumpJson(j)));
            return false;
        }
    } else {
        return wrongType(r, loc, t, j, "a member name or value");
    }
    t.setInt(dst.ptr, v);
    return true;
}

// Passing the address of x to readFloats relies on the components lying next to each other in
// declaration order.
bool readVector(Value dst, const json& j, JsonReader& r, std::string& loc) {
    const TypeInfo& t = *dst.type;
    switch (t.kind) {
        case Kind::Vec2:
            if (!readFloats(j, &static_cast<Vec2*>(dst.ptr)->x, 2)) return wrongType(r, loc, t, j, "[x, y]");
            return true;
        case Kind::Vec3:
            if (!readFloats(j, &static_cast<Vec3*>(dst.ptr)->x, 3)) return wrongType(r, loc, t, j, "[x, y, z]");
            return true;
        default:
            if (!readFloats(j, &static_cast<Vec4*>(dst.ptr)->x, 4)) return wrongType(r, loc, t, j, "[x, y, z, w]");
            return true;
    }
}

// Rotations are stored as quaternions but written in files as three Euler angles, matching what
// toJson emits. Four quaternion numbers are refused by the length check.
bool readRotation(Value dst, const json& j, JsonReader& r, std::string& loc) {
    Vec3 e;
    if (!readFloats(j, &e.x, 3)) return wrongType(r, loc, *dst.type, j, "Euler angles [x, y, z] in degrees");
    *static_cast<Quat*>(dst.ptr) = math::fromEuler(e);
    return true;
}

bool readColor(Value dst, const json& j, JsonReader& r, std::string& loc) {
    Color c;
    // Starts at 1 so that a three-part array leaves alpha opaque. The lengths exclude each other:
    // [1, 0, 0] is taken by the first call, [1, 0, 0, 0.5] fails its length test and is taken by
    // the second.
    float f[4] = {1, 1, 1, 1};
    if (j.is_string() ? !parseHexColor(j.get_ref<const std::string&>(), c)
                      : !(readFloats(j, f, 3) || readFloats(j, f, 4)))
        return wrongType(r, loc, *dst.type, j, "[r, g, b], [r, g, b, a] or \"#rrggbb[aa]\"");
    if (!j.is_string()) c = Color{f[0], f[1], f[2], f[3]};
    *static_cast<Color*>(dst.ptr) = c;
    return true;
}

// Keeps the subtree as text and accepts every JSON value, so it needs neither a reader nor a
// location. Null is stored as empty text, which toJson turns back into null.
bool readRawJson(Value dst, const json& j) {
    static_cast<JsonText*>(dst.ptr)->text = j.is_null() ? std::string() : dumpJson(j);
    return true;
}

bool readList(Value dst, const json& j, JsonReader& r, std::string& loc) {
    const TypeInfo& t = *dst.type;
    if (!j.is_array()) return wrongType(r, loc, t, j, "an array");
    // The list takes the file's length before any element is read, because listAt yields the
    // address each element is read into. An empty array leaves no elements.
    t.listResize(dst.ptr, j.size());
    bool ok = true;
    const size_t base = loc.size();
    for (size_t i = 0; i < j.size(); ++i) {
        appendIndex(loc, i);
        // The non-short-circuit &= matters: with && a first bad element would stop the later ones
        // from being read and reported.
        ok &= readValue(Value{t.listAt(dst.ptr, i), t.element}, j[i], r, loc);
        // Puts the buffer back for the next index: "/items" grows to "/items/0", shrinks again,
        // then becomes "/items/1".
        loc.resize(base);
    }
    return ok;
}

// A record's members by name: its fields, and the properties (accessor pairs) it declares.
struct RecordMembers : FieldSink {
    struct Slot {
        std::string_view name;  // a view, so a key is told apart by its length first
        Value value;
        int property;  // index into props, or -1
    };
    std::vector<Slot> slots;
    std::vector<std::pair<PropertyInfo, void*>> props;

    explicit RecordMembers(Value record) {
        // The flags must be set before visit, which is what calls back into this sink.
        wantsMembers = true;
        wantsMethods = false;
        slots.reserve(32);
        record.type->visit(record.ptr, *this);
    }
    void onField(const char* name, Value v) override { slots.push_back({name, v, -1}); }
    void onProperty(const PropertyInfo& p, void* self) override {
        // The index is taken before the property is appended, so the first one gets 0. The slot's
        // own Value stays empty, because a property has no address to read into and goes through
        // readProperty instead.
        slots.push_back({p.name, {}, static_cast<int>(props.size())});
        props.emplace_back(p, self);
    }
    // A linear scan in visiting order, so the first member wins if two share a name. The returned
    // pointer goes into slots, which must not grow while it is in use.
    const Slot* find(std::string_view key) const {
        for (const Slot& s : slots)
            if (key == s.name) return &s;
        return nullptr;
    }
};

// Reads into a temporary of the property's type and then hands that to the setter, so the setter
// runs only with a completely read value and not at all after an error.
bool readProperty(const std::pair<PropertyInfo, void*>& property, const json& j, JsonReader& r, std::string& at,
                  const TypeInfo& record) {
    auto& [prop, self] = property;
    if (!prop.set) {
        r.fail(at, fmt::format("'{}' of {} is read-only", prop.name, record.name));
        return false;
    }
    Boxed box(*prop.type);
    if (!readValue(box.value(), j, r, at)) return false;
    prop.set(prop, self, box.value().ptr);
    return true;
}

// Only keys present in the file are touched; members it leaves out keep the value they had, which
// is how defaults survive. Unknown keys are errors, so a misspelt name does not pass unnoticed.
bool readRecord(Value dst, const json& j, JsonReader& r, std::string& loc) {
    const TypeInfo& t = *dst.type;
    if (!j.is_object()) return wrongType(r, loc, t, j, "an object");
    // Records list a few dozen members and content sets a few: walk the file's keys and look each
    // up among the members (no per-member look-ups into the JSON object).
    const RecordMembers members(dst);
    bool ok = true;
    const size_t base = loc.size();
    // nlohmann's default object keeps its keys sorted, so members are read and property setters
    // run in key order, not in the order written in the file or declared in the type.
    for (auto it = j.begin(); it != j.end(); ++it) {
        appendPointerPart(loc, it.key());
        const RecordMembers::Slot* slot = members.find(it.key());
        if (!slot) {
            r.fail(loc, fmt::format("unknown field '{}' of {}", printable(it.key()), t.name));
            ok = false;
        } else if (slot->property >= 0) {
            ok &= readProperty(members.props[static_cast<size_t>(slot->property)], *it, r, loc, t);
        } else {
            ok &= readValue(slot->value, *it, r, loc);
        }
        loc.resize(base);
    }
    // Called only once everything in the record was read without error. Nested records finish
    // first, so an inner one is announced before the record holding it, and loc is back at this
    // record's own location.
    if (ok) r.onRecord(dst, loc);
    return ok;
}

bool readReference(Value dst, const json& j, JsonReader& r, std::string& loc) {
    const TypeInfo& t = *dst.type;
    if (j.is_null()) {
        t.setRef(dst.ptr, nullptr);
        return true;
    }
    // The emptiness test guards the look at the first character.
    if (!j.is_string() || j.get_ref<const std::string&>().empty() || j.get_ref<const std::string&>()[0] != '/')
        return wrongType(r, loc, t, j, "a path \"/A/B\" or \"/A/B#Type\"");
    std::string error;
    // The reader does the writing: reference receives the destination and sets it or, as in other
    // JsonReader code, deals with it in its own way, so nothing is stored here.
    if (!r.reference(dst, j.get<std::string>(), loc, error)) {
        r.fail(loc, error);
        return false;
    }
    return true;
}

bool readAsset(Value dst, const json& j, JsonReader& r, std::string& loc) {
    const TypeInfo& t = *dst.type;
    if (j.is_null()) {
        t.setAsset(dst.ptr, nullptr);
        return true;
    }
    if (!j.is_string()) return wrongType(r, loc, t, j, "\"asset:folder/file\"");
    std::string rel, error;
    if (!contentRelative(j.get_ref<const std::string&>(), "asset:", rel, error)) {
        r.fail(loc, error);
        return false;
    }
    // Loads under the normalised name, so "asset:a/../b.png", "b.png" and "asset:b.png" all ask
    // for "asset:b.png".
    auto asset = Assets::loadErased(*t.assetType, "asset:" + rel, error);
    // An optional kind of asset that fails to load costs a warning and becomes null. Returning
    // true keeps the enclosing record valid, so its onRecord still runs. A malformed reference has
    // already failed above, optional or not.
    if (!asset && Assets::isOptional(*t.assetType)) {
        r.warn(loc, error + "; left out");
        t.setAsset(dst.ptr, nullptr);
        return true;
    }
    if (!asset) {
        r.fail(loc, error);
        return false;
    }
    t.setAsset(dst.ptr, std::move(asset));
    return true;
}

bool readPrefab(Value dst, const json& j, JsonReader& r, std::string& loc) {
    if (j.is_null()) {
        *static_cast<PrefabRef*>(dst.ptr) = PrefabRef();
        return true;
    }
    if (!j.is_string()) return wrongType(r, loc, *dst.type, j, "\"prefab:folder/file.json\"");
    std::string rel, error;
    if (!contentRelative(j.get_ref<const std::string&>(), "prefab:", rel, error)) {
        r.fail(loc, error);
        return false;
    }
    std::vector<ContentError> errors;
    PrefabRef ref = r.prefab(rel, errors);
    if (!errors.empty()) {
        // Errors inside the prefab are repeated at the place that refers to it, prefixed with the
        // prefab's path, so a chain of nested prefabs can be followed in the message. The
        // destination keeps its old value.
        for (auto& e : errors) r.fail(loc, "in prefab:" + rel + ": " + e.text());
        return false;
    }
    *static_cast<PrefabRef*>(dst.ptr) = std::move(ref);
    return true;
}

// The recursion point: lists, records and properties come back here for their contents. It is
// declared ahead of the readers for that reason.
bool readValue(Value dst, const json& j, JsonReader& r, std::string& loc) {
    switch (dst.type->kind) {
        case Kind::Bool: return readBool(dst, j, r, loc);
        case Kind::Int: return readInt(dst, j, r, loc);
        case Kind::Float: return readFloat(dst, j, r, loc);
        case Kind::String: return readString(dst, j, r, loc);
        case Kind::Enum: return readEnum(dst, j, r, loc);
        case Kind::Vec2:
        case Kind::Vec3:
        case Kind::Vec4: return readVector(dst, j, r, loc);
        case Kind::Quat: return readRotation(dst, j, r, loc);
        case Kind::Color: return readColor(dst, j, r, loc);
        case Kind::Json: return readRawJson(dst, j);
        case Kind::List: return readList(dst, j, r, loc);
        case Kind::Record: return readRecord(dst, j, r, loc);
        case Kind::ObjectRef:
        case Kind::ComponentRef: return readReference(dst, j, r, loc);
        case Kind::Asset: return readAsset(dst, j, r, loc);
        case Kind::Prefab: return readPrefab(dst, j, r, loc);
    }
    return false;
}

}  // namespace

// Makes the one location buffer that the whole read shares; the spare 64 characters let most
// nested paths fit without reallocating. False means that at least one part failed, but the parts
// that were read stay written, so a caller needing all or nothing should read into a temporary.
bool readJson(Value dst, const json& j, JsonReader& r, const std::string& location) {
    std::string loc = location;
    loc.reserve(location.size() + 64);
    return readValue(dst, j, r, loc);
}

// The '#' between object path and component type is the separator resolveReference splits at. Null
// gives an empty string.
std::string describeObject(const Object* o) {
    if (!o) return {};
    if (auto* so = dynamic_cast<const SceneObject*>(o)) return so->path();
    if (auto* c = dynamic_cast<const Component*>(o)) return c->object().path() + "#" + c->typeName();
    return {};
}

json toJson(Value v) {
    if (!v) return nullptr;
    const TypeInfo& t = *v.type;
    switch (t.kind) {
        case Kind::Bool: return t.getInt(v.ptr) != 0;
        case Kind::Int: return t.getInt(v.ptr);
        case Kind::Float: return t.getFloat(v.ptr);
        case Kind::String: return *static_cast<const std::string*>(v.ptr);
        case Kind::Enum: {
            const int64_t n = t.getInt(v.ptr);
            // A value without a member name, such as a combination of flags, is written as its
            // number so that it is not lost.
            if (const std::string* name = t.enumInfo->nameOf(n)) return *name;
            return n;
        }
        case Kind::Vec2: {
            auto& p = *static_cast<const Vec2*>(v.ptr);
            return json::array({p.x, p.y});
        }
        case Kind::Vec3: {
            auto& p = *static_cast<const Vec3*>(v.ptr);
            return json::array({p.x, p.y, p.z});
        }
        case Kind::Vec4: {
            auto& p = *static_cast<const Vec4*>(v.ptr);
            return json::array({p.x, p.y, p.z, p.w});
        }
        case Kind::Quat: {
            // Adding positive zero turns -0.0 into 0.0 and changes no other value.
            const Vec3 e = math::toEuler(*static_cast<const Quat*>(v.ptr)) + Vec3(0.0f);  // no "-0"
            return json::array({e.x, e.y, e.z});
        }
        case Kind::Color: {
            auto& c = *static_cast<const Color*>(v.ptr);
            return json::array({c.r, c.g, c.b, c.a});
        }
        case Kind::Json: {
            auto& s = static_cast<const JsonText*>(v.ptr)->text;
            // Parsing is told not to throw, so text that is not valid JSON yields nlohmann's
            // discarded value instead of an exception.
            return s.empty() ? json(nullptr) : json::parse(s, nullptr, false);
        }
        case Kind::List: {
            json a = json::array();
            const size_t n = t.listSize(v.ptr);
            for (size_t i = 0; i < n; ++i) a.push_back(toJson(Value{t.listAt(v.ptr, i), t.element}));
            return a;
        }
        case Kind::Record: {
            json o = json::object();
            for (const Member& m : fieldsOf(v, true)) {
                if (m.property) {
                    // The getter returns a box that owns the value, and it has to live until
                    // toJson has copied from it.
                    Boxed b = m.property->get(*m.property, m.self);
                    o[m.name] = toJson(b.value());
                } else {
                    o[m.name] = toJson(m.value);
                }
            }
            return o;
        }
        case Kind::ObjectRef:
        case Kind::ComponentRef: {
            const Object* o = t.getRef(v.ptr);
            return o ? json(describeObject(o)) : json(nullptr);
        }
        case Kind::Asset: {
            auto a = t.getAsset(v.ptr);
            if (!a) return nullptr;
            std::string ref = Assets::refOf(a.get());
            // A loaded asset with no reference string is written as the bare word "asset", which
            // keeps it distinct from null.
            return ref.empty() ? json("asset") : json(ref);
        }
        case Kind::Prefab: {
            auto& p = *static_cast<const PrefabRef*>(v.ptr);
            return p.path().empty() ? json(nullptr) : json("prefab:" + p.path());
        }
    }
    return nullptr;
}

// Finds the object or component named by "/Root/Child#Type[N]". The kind of field decides the
// result: an object field gets the object and must not name a component, a component field gets a
// component its type accepts. On failure it returns null and fills error.
Object* resolveReference(const std::vector<SceneObject*>& roots, std::string_view path, const TypeInfo& fieldType,
                         std::string& error) {
    std::string_view objectPath = path, typeName;
    size_t nth = 0;  // "#Type[1]": the second component of that type on the object
    if (auto hash = path.find('#'); hash != std::string_view::npos) {
        objectPath = path.substr(0, hash);
        typeName = path.substr(hash + 1);
        if (const size_t open = typeName.find('['); open != std::string_view::npos) {
            // For "Light[1]" the size is 8 and the bracket is at 5, so one character is taken from
            // index 6: "1". With nothing after the bracket the view is empty and is refused below.
            const std::string_view digits = typeName.substr(open + 1, typeName.size() - open - 2);
            // Three digits at most keeps the index to 999 or less, so stoi cannot overflow; the
            // digit test means it cannot throw on bad text either.
            const bool valid =
                typeName.back() == ']' && !digits.empty() && digits.size() <= 3 &&
                std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
            if (!valid) {
                error = fmt::format("'{}': a component index is written \"#Type[N]\"", path);
                return nullptr;
            }
            nth = static_cast<size_t>(std::stoi(std::string(digits)));
            typeName = typeName.substr(0, open);
        }
    }
    if (objectPath.size() < 2 || objectPath[0] != '/') {
        error = fmt::format("'{}' is not a path from a root (\"/A/B\")", path);
        return nullptr;
    }
    objectPath.remove_prefix(1);
    const size_t slash = objectPath.find('/');
    const std::string_view rootName = objectPath.substr(0, slash);
    // "/A/B/C" splits into root "A" and rest "B/C". A path with no second slash leaves rest empty
    // and means the root itself.
    const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : objectPath.substr(slash + 1);
    SceneObject* target = nullptr;
    for (SceneObject* r : roots) {
        // Root names may repeat. A root with the right name but without the wanted child does not
        // end the search; the next root of that name is tried.
        if (r->destroyed() || r->name != rootName) continue;
        if (rest.empty()) target = r;
        else if (Transform* t = r->transform().find(rest)) target = &t->object();
        if (target) break;
    }
    if (!target) {
        error = fmt::format("unresolved reference '{}': no such object", path);
        return nullptr;
    }
    if (fieldType.kind == Kind::ObjectRef) {
        if (!typeName.empty()) {
            error = fmt::format("'{}' names a component, but the field holds an object", path);
            return nullptr;
        }
        return target;
    }
    for (auto& c : target->components()) {
        if (!typeName.empty()) {
            const ComponentType* ct = componentTypeOf(*c);
            const std::string_view name = ct ? std::string_view(ct->name) : std::string_view(c->typeName());
            if (name != typeName) continue;
            // Counts down over components of the named type only, so "#Light[1]" passes the first
            // Light and stops at the second. An index past the last one runs out of components and
            // gives the error at the end.
            if (nth > 0) {
                --nth;
                continue;
            }
            // A named component that does not fit is an error rather than a reason to keep
            // looking, since the path asked for exactly that one.
            if (!fieldType.accepts(c.get())) {
                error = fmt::format("wrong type: '{}' is a {}, the field holds {}", path, name, fieldType.name);
                return nullptr;
            }
            return c.get();
        }
        // With no type in the path, the first component the field can hold is taken, in the
        // object's component order.
        if (fieldType.accepts(c.get())) return c.get();
    }
    error = typeName.empty() ? fmt::format("unresolved reference '{}': the object has no {}", path, fieldType.name)
                             : fmt::format("unresolved reference '{}': the object has no {} component", path, typeName);
    return nullptr;
}

// Turns a reference into a clean path below content/. The prefix may be left out, but another one
// is refused: "prefab:x.json" fails where "asset:" is expected. The pieces are views into ref
// until the end, so relative must not be the string that ref looks at.
bool contentRelative(std::string_view ref, std::string_view prefix, std::string& relative, std::string& error) {
    std::string_view rest = ref;
    if (rest.substr(0, prefix.size()) == prefix) rest.remove_prefix(prefix.size());
    else if (rest.find(':') != std::string_view::npos) {
        error = fmt::format("'{}' should start with '{}'", ref, prefix);
        return false;
    }
    if (rest.empty() || rest.front() == '/' || rest.front() == '\\') {
        error = fmt::format("'{}' leaves content/ (paths are relative to content/)", ref);
        return false;
    }
    // Normalise lexically; a ".." that climbs above content/ is refused before the file system is asked.
    std::vector<std::string_view> parts;
    while (!rest.empty()) {
        const size_t s = rest.find('/');
        const std::string_view part = rest.substr(0, s);
        rest = s == std::string_view::npos ? std::string_view{} : rest.substr(s + 1);
        if (part.empty() || part == ".") continue;
        // Each ".." cancels the part before it: "a/b/../c.png" collects a and b, drops b and
        // yields "a/c.png". With nothing left to drop the path would climb out, so "a/../../b" is
        // refused at its second "..".
        if (part == "..") {
            if (parts.empty()) {
                error = fmt::format("'{}' leaves content/", ref);
                return false;
            }
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    // Reached by references such as "." or "a/..", which cancel down to the content folder itself.
    if (parts.empty()) {
        error = fmt::format("'{}' names no file", ref);
        return false;
    }
    relative.clear();
    for (auto p : parts) {
        if (!relative.empty()) relative += '/';
        relative.append(p);
    }
    return true;
}

bool readContentJson(const std::string& relative, json& out, std::string& error) {
    // Checked before reading: a content file far larger than any we ship is refused unread.
    const JsonLimits limits;
    std::string text;
    std::uint64_t size = 0;
    // The size is fetched separately because the error quotes it even though an oversized file's
    // text is not read. The messages set here do not name the file, so the caller has to add that.
    switch (readSmallFile(contentPath(relative), limits.maxBytes, text, &size)) {
        case FileRead::Ok: break;
        case FileRead::Unreadable: error = "missing file"; return false;
        case FileRead::TooLarge:
            error = fmt::format("a file of {} bytes is over the limit of {}", size, limits.maxBytes);
            return false;
    }
    // The same limits go on to the parser, so the size check and the parse work from one set of
    // values.
    return parseJson(text, out, error, limits);
}

}  // namespace engine
