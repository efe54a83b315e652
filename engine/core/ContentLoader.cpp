#include "engine/core/ContentLoader.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/core/App.h"
#include "engine/core/Assets.h"
#include "engine/core/AuthoringCheck.h"
#include "engine/core/EventBinding.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/PrefabData.h"
#include "engine/core/ReflectJson.h"
#include "engine/core/Scene.h"

namespace engine {

using nlohmann::json;

std::string ContentError::text() const {
    std::string s = "content/" + file;
    if (!location.empty()) s += ":" + location;
    s += ": ";
    if (!objectPath.empty()) s += objectPath + ": ";
    return s + message;
}

namespace {

// Never destroyed: the process's end frees the parsed templates, with no walk over them at exit.
std::map<std::string, std::shared_ptr<PrefabData>>& prefabCache() {
    static auto* cache = new std::map<std::string, std::shared_ptr<PrefabData>>;
    return *cache;
}

// Instances being built, innermost last: a template that contains itself would never end.
std::vector<std::string>& instanceStack() {
    static std::vector<std::string> stack;
    return stack;
}

// The keys an object may hold, found in one pass over it. Asking the object for each by name
// walks its map with a string compare at every step, and an object is asked for a dozen.
struct ObjectKeys {
    const json *name = nullptr, *tag = nullptr, *layer = nullptr, *active = nullptr, *position = nullptr,
               *rotation = nullptr, *scale = nullptr, *components = nullptr, *children = nullptr,
               *persistent = nullptr, *prefab = nullptr, *overrides = nullptr, *comment = nullptr;
    bool unknown = false;  // a key that is none of these

    explicit ObjectKeys(const json& j) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            const json* ObjectKeys::*member = slotOf(it.key());
            if (member) this->*member = &*it;
            else unknown = true;
        }
    }
    static bool isKey(std::string_view key) { return slotOf(key) != nullptr; }
    // The keys an override of an object (not of a component) may set.
    bool onlyPlacement() const { return !components && !children && !persistent && !prefab && !overrides && !comment; }

private:
    static const json* ObjectKeys::*slotOf(std::string_view key) {
        static constexpr std::pair<std::string_view, const json* ObjectKeys::*> kSlots[] = {
            {"name", &ObjectKeys::name},
            {"tag", &ObjectKeys::tag},
            {"layer", &ObjectKeys::layer},
            {"active", &ObjectKeys::active},
            {"position", &ObjectKeys::position},
            {"rotation", &ObjectKeys::rotation},
            {"scale", &ObjectKeys::scale},
            {"components", &ObjectKeys::components},
            {"children", &ObjectKeys::children},
            {"persistent", &ObjectKeys::persistent},
            {"prefab", &ObjectKeys::prefab},
            {"overrides", &ObjectKeys::overrides},
            {"_comment", &ObjectKeys::comment},
        };
        for (const auto& [k, member] : kSlots)
            if (key == k) return member;
        return nullptr;
    }
};

struct ComponentKeys {
    const json *type = nullptr, *enabled = nullptr, *fields = nullptr, *comment = nullptr;
    bool unknown = false;

    explicit ComponentKeys(const json& c) {
        for (auto it = c.begin(); it != c.end(); ++it) {
            const std::string_view k = it.key();
            if (k == "type") type = &*it;
            else if (k == "enabled") enabled = &*it;
            else if (k == "fields") fields = &*it;
            else if (k == "_comment") comment = &*it;
            else unknown = true;
        }
    }
};

// A note for whoever edits the file next; the game never reads it.
constexpr const char* kComment = "_comment";

bool isOneOf(std::string_view key, std::initializer_list<std::string_view> keys) {
    for (std::string_view k : keys)
        if (key == k) return true;
    return false;
}

std::shared_ptr<PrefabData> readPrefabData(const std::string& relative, std::vector<ContentError>& errors);

}  // namespace

// Builds objects from JSON into a scene. References are collected while reading and resolved when
// the enclosing template instance (its own objects only) or the whole scene is complete, so a
// field may point at an object that comes later in the file.
class ContentBuilder : public JsonReader {
public:
    ContentBuilder(Scene& scene, std::vector<ContentError>& errors) : scene_(scene), errors_(errors) {}

    std::vector<SceneObject*> persistentRoots;
    std::vector<ComponentSite> sites;  // the components built whose type has an authoring check
    std::vector<std::string> unbuilt;  // root names to leave out (setUnbuiltRoots)
    std::vector<const void*> leftOut;  // reference fields that pointed into them
    bool deferChecks = false;          // a game run: templates named by fields are checked when built

    void fail(const std::string& location, std::string message) override {
        errors_.push_back({file_, location, current_ ? current_->path() : std::string(), std::move(message)});
    }

    void warn(const std::string& location, const std::string& message) override {
        warn(ContentError{file_, location, current_ ? current_->path() : std::string(), message}.text());
    }

    bool reference(Value field, const std::string& path, const std::string& location, std::string&) override {
        pending_.push_back(
            {field, path, file_, location, current_ ? current_->path() : std::string(), owner(location)});
        return true;
    }

    // In a game run a template named by a field is read now, its layout checked, and the rest of
    // its check left to its first build: most such templates are never built in a run (the bikes
    // not chosen), and the first build checks it as loadPrefabRef would. A file that cannot be
    // read as a template is reported now, as ever.
    PrefabRef prefab(const std::string& rel, std::vector<ContentError>& errors) override {
        if (!deferChecks) return loadPrefabRef(rel, errors);
        auto& cache = prefabCache();
        if (auto it = cache.find(rel); it != cache.end()) return PrefabAccess::make(rel, it->second);
        std::vector<ContentError> readErrors;
        std::shared_ptr<PrefabData> data = readPrefabData(rel, readErrors);
        if (!data || !readErrors.empty()) return loadPrefabRef(rel, errors);
        data->checked = false;
        cache[rel] = data;
        return PrefabAccess::make(rel, data);
    }

    void onRecord(Value record, const std::string& location) override {
        if (record.type == &typeOf<EventBinding>())
            bindings_.push_back({static_cast<EventBinding*>(record.ptr), file_, location,
                                 current_ ? current_->path() : std::string(), owner(location)});
    }

    // A scene document: {"objects": [...]}.
    void buildScene(const json& doc, const std::string& file, const std::vector<SceneObject*>& persistentScope) {
        file_ = file;
        if (!doc.is_object()) {
            fail("", "a scene file holds an object {\"objects\": [...]}");
            return;
        }
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "objects")
                fail("/" + jsonPointerPart(it.key()), fmt::format("unknown key '{}' in a scene", it.key()));
        auto objs = doc.find("objects");
        if (objs == doc.end() || !objs->is_array()) {
            fail("/objects", "a scene file needs an \"objects\" array");
            return;
        }
        for (size_t i = 0; i < objs->size(); ++i) {
            const json& o = (*objs)[i];
            // A persistent root is created once: while one of its name survives from an earlier
            // scene, this scene's copy is left out.
            if (o.is_object() && o.contains("persistent") && o["persistent"] == true && o.contains("name") &&
                o["name"].is_string()) {
                bool exists = false;
                for (SceneObject* p : persistentScope)
                    exists |= !p->destroyed() && p->name == o["name"].get<std::string>();
                if (exists) continue;
            }
            if (!unbuilt.empty() && o.is_object()) {
                auto n = o.find("name");
                if (n != o.end() && n->is_string() &&
                    std::find(unbuilt.begin(), unbuilt.end(), n->get_ref<const std::string&>()) != unbuilt.end())
                    continue;
            }
            SceneObject* root = buildObject(o, nullptr, "/objects/" + std::to_string(i), true);
            if (root && o.is_object() && o.contains("persistent") && o["persistent"] == true)
                persistentRoots.push_back(root);
        }
        std::vector<SceneObject*> roots = scene_.roots();
        roots.insert(roots.end(), persistentScope.begin(), persistentScope.end());
        resolve(0, roots);
    }

    // References a template makes to objects outside itself, left after its own are resolved:
    // resolved against the roots that hold the instance, or dropped when the template is checked
    // on its own (they are checked wherever it is used).
    void resolveOuter(const std::vector<SceneObject*>& roots) { resolve(0, roots); }
    void dropOuter() {
        pending_.clear();
        bindings_.clear();
    }

    // A template's root object, built as a fresh instance (the root keeps its authored name).
    SceneObject* buildPrefab(const PrefabData& data, Transform* parent) {
        const std::string saved = file_;
        file_ = data.path;
        auto& stack = instanceStack();
        for (const std::string& p : stack)
            if (p == data.path) {
                fail("", fmt::format("prefab:{} contains an instance of itself", data.path));
                file_ = saved;
                return nullptr;
            }
        stack.push_back(data.path);
        const size_t refStart = pending_.size(), bindingStart = bindings_.size();
        SceneObject* root = buildObject(data.root, parent, "/root", false);
        if (root) resolve(refStart, {root}, bindingStart, &data.rootName);
        else pending_.resize(refStart), bindings_.resize(bindingStart);
        stack.pop_back();
        file_ = saved;
        return root;
    }

private:
    // A template met for the first time would be built twice: alone, to check it, and again as
    // this instance. Instead the instance is built and checked as the template alone is (its own
    // references and bindings, its components' checks before any override), which is the same
    // build. Only when that finds a problem is the instance taken out again, and null returned:
    // the caller then checks the template the usual way, so every error reads as it always did.
    SceneObject* buildFirstInstance(const std::string& rel, Transform* parent,
                                    std::shared_ptr<PrefabData> data = nullptr) {
        auto& cache = prefabCache();
        if (!data) {
            std::vector<ContentError> readErrors;
            data = readPrefabData(rel, readErrors);
            if (!data || !readErrors.empty()) return nullptr;
            data->checked = false;
            cache[rel] = data;  // before building, as loadPrefabRef does: its fields may name it
        }
        const size_t errorsBefore = errors_.size(), sitesBefore = sites.size();
        const size_t pendingBefore = pending_.size(), bindingsBefore = bindings_.size();
        std::vector<std::string> warnings;
        std::vector<std::string>* const outerHeld = heldWarnings_;
        heldWarnings_ = &warnings;
        SceneObject* root = buildPrefab(*data, parent);
        bool clean = root && errors_.size() == errorsBefore;
        if (clean) {
            const std::vector<ComponentSite> own(sites.begin() + static_cast<std::ptrdiff_t>(sitesBefore), sites.end());
            std::vector<ContentError> checkErrors;
            runAuthoringChecks(scene_, own, false, checkErrors);
            clean = checkErrors.empty();
        }
        heldWarnings_ = outerHeld;
        if (clean) {
            for (std::string& w : warnings) warn(std::move(w));
            data->checked = true;
            return root;
        }
        if (root) scene_.destroyNow(*root);
        errors_.resize(errorsBefore);
        sites.resize(sitesBefore);
        pending_.resize(pendingBefore);
        bindings_.resize(bindingsBefore);
        cache.erase(rel);
        return nullptr;
    }
    // A warning's finished text, to the log or to the instance still on trial.
    void warn(std::string text) {
        if (heldWarnings_) heldWarnings_->push_back(std::move(text));
        else log::warning("{}", text);
    }

    // The component field a pending reference or binding was read into: an override that writes
    // the field again replaces whatever it held, so what is still pending there must go.
    struct FieldOwner {
        const Component* component = nullptr;
        std::string field;  // the top-level field's name
    };
    struct Pending {
        Value field;
        std::string path, file, location, objectPath;
        FieldOwner owner;
    };
    struct PendingBinding {
        EventBinding* binding;
        std::string file, location, objectPath;
        FieldOwner owner;
    };

    FieldOwner owner(std::string_view location) const {
        const size_t n = fieldsBase_.size();
        if (!fieldsComponent_ || location.size() <= n || location.substr(0, n) != fieldsBase_ || location[n] != '/')
            return {};
        const std::string_view rest = location.substr(n + 1);
        return {fieldsComponent_, unescapePointerPart(std::string(rest.substr(0, rest.find('/'))))};
    }
    static std::string unescapePointerPart(std::string part) {
        for (size_t i = 0; (i = part.find('~', i)) != std::string::npos; ++i)
            part.replace(i, 2, i + 1 < part.size() && part[i + 1] == '1' ? "/" : "~");
        return part;
    }

    // Reads a component's fields, remembering whose they are for the pending references.
    void readFields(Component& comp, const ComponentType& type, const json& fields, const std::string& loc) {
        const Component* savedComponent = fieldsComponent_;
        std::string savedBase = std::move(fieldsBase_);
        fieldsComponent_ = &comp;
        fieldsBase_ = loc;
        readJson(Value{type.self(comp), type.type}, fields, *this, loc);
        fieldsComponent_ = savedComponent;
        fieldsBase_ = std::move(savedBase);
    }

    // An override rewrites these fields of `comp`: references still pending into them are stale.
    void forgetPending(const Component& comp, const json& fields) {
        if (!fields.is_object()) return;
        auto stale = [&](const FieldOwner& o) { return o.component == &comp && fields.contains(o.field); };
        std::erase_if(pending_, [&](const Pending& p) { return stale(p.owner); });
        std::erase_if(bindings_, [&](const PendingBinding& b) { return stale(b.owner); });
    }

    // A root left out on purpose, and not also one built under the same name.
    bool isUnbuilt(std::string_view root, const std::vector<SceneObject*>& roots) const {
        if (root.empty() || std::find(unbuilt.begin(), unbuilt.end(), root) == unbuilt.end()) return false;
        for (SceneObject* r : roots)
            if (r->name == root) return false;
        return true;
    }

    // The root name a reference starts from ("/Crate/Lid#Probe" -> "Crate").
    static std::string_view rootOf(std::string_view path) {
        if (path.empty() || path[0] != '/') return {};
        path.remove_prefix(1);
        return path.substr(0, std::min(path.find('/'), path.find('#')));
    }

    // Resolves the references and checks the bindings collected since refStart / bindingStart.
    // Inside a template (`scopeRoot` set) a path from any other root points outside the template:
    // it stays pending, with any binding that holds it, for the scope that holds the instance.
    void resolve(size_t refStart, const std::vector<SceneObject*>& roots, size_t bindingStart = 0,
                 const std::string* scopeRoot = nullptr) {
        size_t kept = refStart;
        std::vector<const void*> outer;
        for (size_t i = refStart; i < pending_.size(); ++i) {
            Pending& p = pending_[i];
            if (scopeRoot && !rootOf(p.path).empty() && rootOf(p.path) != *scopeRoot) {
                outer.push_back(p.field.ptr);
                if (kept != i) pending_[kept] = std::move(p);
                ++kept;
                continue;
            }
            if (!scopeRoot && isUnbuilt(rootOf(p.path), roots)) {
                leftOut.push_back(p.field.ptr);
                continue;
            }
            std::string error;
            if (Object* o = resolveReference(roots, p.path, *p.field.type, error)) p.field.type->setRef(p.field.ptr, o);
            else errors_.push_back({p.file, p.location, p.objectPath, error});
        }
        pending_.resize(kept);
        size_t keptBindings = bindingStart;
        for (size_t i = bindingStart; i < bindings_.size(); ++i) {
            PendingBinding& b = bindings_[i];
            if (std::find(leftOut.begin(), leftOut.end(), &b.binding->object) != leftOut.end()) continue;
            if (std::find(outer.begin(), outer.end(), &b.binding->object) != outer.end()) {
                if (keptBindings != i) bindings_[keptBindings] = std::move(b);
                ++keptBindings;
                continue;
            }
            std::string error;
            if (!b.binding->check(&error)) errors_.push_back({b.file, b.location, b.objectPath, error});
        }
        bindings_.resize(keptBindings);
    }

    void checkComment(const json* comment, const std::string& loc) {
        if (comment && !comment->is_string()) fail(loc + "/" + kComment, "\"_comment\" must be a string");
    }

    // Object-level keys shared by plain objects, template instances and overrides.
    void applyObjectKeys(SceneObject& obj, const ObjectKeys& keys, const std::string& loc) {
        auto readInto = [&](const json* found, const char* key, auto& value) {
            if (!found) return false;
            return readJson(Value{&value, &typeOf<std::remove_reference_t<decltype(value)>>()}, *found, *this,
                            loc + "/" + key);
        };
        readInto(keys.name, "name", obj.name);
        readInto(keys.tag, "tag", obj.tag);
        if (readInto(keys.layer, "layer", obj.layer) && (obj.layer < 0 || obj.layer > 31))
            fail(loc + "/layer", fmt::format("layer {} is outside 0 .. 31", obj.layer));
        bool active = obj.activeSelf();
        if (readInto(keys.active, "active", active)) obj.setActive(active);
        if (keys.position) {
            Vec3 v = obj.transform().localPosition();
            if (readInto(keys.position, "position", v)) obj.transform().setLocalPosition(v);
        }
        if (keys.rotation) {
            Quat q = obj.transform().localRotation();
            if (readInto(keys.rotation, "rotation", q)) obj.transform().setLocalRotation(q);
        }
        if (keys.scale) {
            Vec3 v = obj.transform().localScale();
            if (readInto(keys.scale, "scale", v)) obj.transform().setLocalScale(v);
        }
    }

    void buildComponents(SceneObject& obj, const json& list, const std::string& loc) {
        if (!list.is_array()) {
            fail(loc, "\"components\" must be an array");
            return;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            const json& c = list[i];
            const std::string at = loc + "/" + std::to_string(i);
            if (!c.is_object()) {
                fail(at, "a component needs a \"type\" name");
                continue;
            }
            const ComponentKeys keys(c);
            if (!keys.type || !keys.type->is_string()) {
                fail(at, "a component needs a \"type\" name");
                continue;
            }
            if (keys.unknown)
                for (auto it = c.begin(); it != c.end(); ++it)
                    if (!isOneOf(it.key(), {"type", "enabled", "fields", kComment}))
                        fail(at + "/" + jsonPointerPart(it.key()),
                             fmt::format("unknown key '{}' in a component (fields go under \"fields\")", it.key()));
            checkComment(keys.comment, at);
            const std::string& typeName = keys.type->get_ref<const std::string&>();
            const ComponentType* type = findComponentType(typeName);
            if (!type) {
                fail(at + "/type", fmt::format("unknown component type '{}'", typeName));
                continue;
            }
            if (!type->create) {
                fail(at + "/type", fmt::format("component type '{}' cannot be created from content", typeName));
                continue;
            }
            Component& comp = obj.attach(type->create());
            if (hasAuthoringCheck(typeName)) sites.push_back({&comp, file_, at});
            applyComponentKeys(comp, *type, keys, at);
        }
    }

    void applyComponentKeys(Component& comp, const ComponentType& type, const ComponentKeys& keys,
                            const std::string& at) {
        if (const json* e = keys.enabled) {
            auto* b = dynamic_cast<Behaviour*>(&comp);
            if (!b) fail(at + "/enabled", fmt::format("'{}' has no enabled flag", type.name));
            else if (!e->is_boolean()) fail(at + "/enabled", "wrong type: enabled expects true or false");
            else b->setEnabled(e->get<bool>());
        }
        if (keys.fields) readFields(comp, type, *keys.fields, at + "/fields");
    }

    SceneObject* buildObject(const json& j, Transform* parent, const std::string& loc, bool sceneRoot) {
        SceneObject* const outer = current_;
        if (!j.is_object()) {
            fail(loc, "an object must be a JSON object");
            return nullptr;
        }

        const ObjectKeys keys(j);
        SceneObject* obj = nullptr;
        if (const json* pf = keys.prefab) {
            std::string rel, error;
            if (!pf->is_string() || !contentRelative(pf->get<std::string>(), "prefab:", rel, error)) {
                fail(loc + "/prefab", error.empty() ? "\"prefab\" must be \"prefab:folder/file.json\"" : error);
                return nullptr;
            }
            auto cached = prefabCache().find(rel);
            if (cached != prefabCache().end() && cached->second->checked) obj = buildPrefab(*cached->second, parent);
            else if (!(obj =
                           buildFirstInstance(rel, parent, cached != prefabCache().end() ? cached->second : nullptr))) {
                std::vector<ContentError> perrs;
                PrefabRef ref = loadPrefabRef(rel, perrs);
                if (!perrs.empty()) {
                    errors_.insert(errors_.end(), perrs.begin(), perrs.end());
                    fail(loc + "/prefab", fmt::format("prefab:{} could not be loaded", rel));
                    return nullptr;
                }
                obj = buildPrefab(*PrefabAccess::data(ref), parent);
            }
            if (!obj) return nullptr;
            current_ = obj;
            applyObjectKeys(*obj, keys, loc);
            if (keys.overrides) applyOverrides(*obj, *keys.overrides, loc + "/overrides");
        } else {
            if (keys.overrides) fail(loc + "/overrides", "\"overrides\" belong to prefab instances");
            std::string name = "GameObject";
            if (keys.name && keys.name->is_string()) name = keys.name->get<std::string>();
            obj = &scene_.createObject(std::move(name), parent);
            current_ = obj;
            applyObjectKeys(*obj, keys, loc);
        }
        if (keys.unknown)
            for (auto it = j.begin(); it != j.end(); ++it)
                if (!ObjectKeys::isKey(it.key()))
                    fail(loc + "/" + jsonPointerPart(it.key()), fmt::format("unknown key '{}' in an object", it.key()));
        checkComment(keys.comment, loc);
        if (keys.persistent && (!sceneRoot || !keys.persistent->is_boolean()))
            fail(loc + "/persistent", "\"persistent\" is a boolean, allowed on root objects of a scene only");
        if (const json* cs = keys.components) buildComponents(*obj, *cs, loc + "/components");
        if (const json* ch = keys.children) {
            if (!ch->is_array()) {
                fail(loc + "/children", "\"children\" must be an array");
            } else {
                for (size_t i = 0; i < ch->size(); ++i)
                    buildObject((*ch)[i], &obj->transform(), loc + "/children/" + std::to_string(i), false);
            }
        }
        current_ = outer;
        return obj;
    }

    // {"Child/Sub#Type": {field: value}, "#Type": {field: value}, "Child/Sub": {object keys}}
    void applyOverrides(SceneObject& root, const json& ov, const std::string& loc) {
        if (!ov.is_object()) {
            fail(loc, "\"overrides\" must be an object");
            return;
        }
        for (auto it = ov.begin(); it != ov.end(); ++it) {
            const std::string at = loc + "/" + jsonPointerPart(it.key());
            const std::string& key = it.key();
            const size_t hash = key.find('#');
            const std::string objPath = key.substr(0, hash);
            SceneObject* target = &root;
            if (!objPath.empty() && objPath != ".") {
                Transform* t = root.transform().find(objPath);
                if (!t) {
                    fail(at, fmt::format("the prefab has no object '{}'", objPath));
                    continue;
                }
                target = &t->object();
            }
            current_ = target;
            if (!it->is_object()) {
                fail(at, "an override must be an object");
            } else if (hash == std::string::npos) {
                const ObjectKeys keys(*it);
                if (keys.unknown || !keys.onlyPlacement())
                    for (auto k = it->begin(); k != it->end(); ++k)
                        if (!isOneOf(k.key(), {"name", "tag", "layer", "active", "position", "rotation", "scale"}))
                            fail(at + "/" + jsonPointerPart(k.key()),
                                 fmt::format("'{}' cannot be overridden on an object", k.key()));
                applyObjectKeys(*target, keys, at);
            } else {
                const std::string typeName = key.substr(hash + 1);
                Component* comp = nullptr;
                const ComponentType* type = nullptr;
                for (auto& c : target->components()) {
                    const ComponentType* ct = componentTypeOf(*c);
                    if (ct && ct->name == typeName) {
                        comp = c.get();
                        type = ct;
                        break;
                    }
                }
                if (!comp) {
                    fail(at, fmt::format("'{}' has no {} component", target->path(), typeName));
                } else {
                    forgetPending(*comp, *it);
                    readFields(*comp, *type, *it, at);
                }
            }
            current_ = &root;
        }
    }

    Scene& scene_;
    std::vector<ContentError>& errors_;
    std::string file_;
    SceneObject* current_ = nullptr;
    std::vector<Pending> pending_;
    std::vector<PendingBinding> bindings_;
    const Component* fieldsComponent_ = nullptr;  // whose fields are being read, and from where
    std::string fieldsBase_;
    std::vector<std::string>* heldWarnings_ = nullptr;  // while a first instance is on trial
};

// ---- prefabs ----------------------------------------------------------------------------------

namespace {

// A template file read and its layout checked, not yet built. Null (and errors) when it is not a
// template at all.
std::shared_ptr<PrefabData> readPrefabData(const std::string& relative, std::vector<ContentError>& errors) {
    json doc;
    std::string error;
    if (!readContentJson(relative, doc, error)) {
        errors.push_back({relative, "", "", error});
        return nullptr;
    }
    if (!doc.is_object() || !doc.contains("root") || !doc["root"].is_object()) {
        errors.push_back({relative, "", "", "a prefab file holds an object {\"root\": {...}}"});
        return nullptr;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "root")
            errors.push_back(
                {relative, "/" + jsonPointerPart(it.key()), "", fmt::format("unknown key '{}' in a prefab", it.key())});
    auto data = std::make_shared<PrefabData>();
    data->path = relative;
    data->root = std::move(doc["root"]);
    // A name of the wrong type is reported when the root is built; it must not throw here.
    const auto name = data->root.find("name");
    data->rootName = name != data->root.end() && name->is_string() ? name->get<std::string>() : "GameObject";
    return data;
}

}  // namespace

PrefabRef loadPrefabRef(const std::string& relative, std::vector<ContentError>& errors) {
    auto& cache = prefabCache();
    const size_t before = errors.size();
    std::shared_ptr<PrefabData> data;
    if (auto it = cache.find(relative); it != cache.end()) {
        if (it->second->checked) return PrefabAccess::make(relative, it->second);
        data = it->second;  // read by a game run and not built yet: checked now
    } else {
        data = readPrefabData(relative, errors);
        if (!data) return {};
        // Cached before checking, so a template whose fields name itself finds its own entry.
        cache[relative] = data;
    }
    {
        Scene scratch("prefab check", -1);
        scratch.beginBuild();
        ContentBuilder b(scratch, errors);
        b.buildPrefab(*data, nullptr);
        b.dropOuter();
        scratch.endBuild();
        if (errors.size() == before) runAuthoringChecks(scratch, b.sites, false, errors);
        scratch.destroyAll();
    }
    if (errors.size() != before) {
        cache.erase(relative);
        return {};
    }
    data->checked = true;
    return PrefabAccess::make(relative, data);
}

SceneObject* PrefabAccess::build(const PrefabData& data, Scene& scene, Transform* parent,
                                 std::vector<ContentError>& errors) {
    if (data.broken) {
        errors.push_back({data.path, "", "", "the template's first copy failed its check (see above)"});
        return nullptr;
    }
    const size_t before = errors.size();
    ContentBuilder b(scene, errors);
    b.deferChecks = true;  // a copy is made by a running game
    SceneObject* root = b.buildPrefab(data, parent);
    // Never built before: this copy is its check, as loadPrefabRef's would have been.
    if (root && !data.checked) {
        if (errors.size() == before) runAuthoringChecks(scene, b.sites, false, errors);
        data.checked = errors.size() == before;
        data.broken = !data.checked;
    }
    std::vector<SceneObject*> roots = scene.roots();
    if (App* app = App::currentOrNull()) {
        const std::vector<SceneObject*> persistent = app->persistentScene().roots();
        roots.insert(roots.end(), persistent.begin(), persistent.end());
    }
    if (root) b.resolveOuter(roots);
    return root;
}

void clearContentCache() {
    prefabCache().clear();
    Assets::clearCache();
}

// ---- scenes -----------------------------------------------------------------------------------

namespace {

UnbuiltRoots& unbuiltRoots() {
    static UnbuiltRoots rule;
    return rule;
}

// `run`: built for a game run, which leaves out what the game never shows and checks templates
// named by fields when it first builds them; otherwise (tests, inspect) everything is checked now.
bool buildScene(const json& doc, const std::string& file, Scene& scene, std::vector<ContentError>& errors, bool run) {
    const size_t before = errors.size();
    std::vector<SceneObject*> persistent;
    if (App* app = App::currentOrNull(); app && &app->scene() == &scene) persistent = app->persistentScene().roots();
    scene.beginBuild();
    ContentBuilder b(scene, errors);
    if (run && unbuiltRoots()) b.unbuilt = unbuiltRoots()(file, doc);
    b.deferChecks = run;
    b.buildScene(doc, file, persistent);
    scene.endBuild();
    if (errors.size() == before) runAuthoringChecks(scene, b.sites, true, errors, &b.leftOut);
    if (errors.size() != before) return false;
    if (App* app = App::currentOrNull(); app && &app->scene() == &scene)
        for (SceneObject* r : b.persistentRoots) PersistentMarks::add(*r);
    return true;
}

bool buildSceneFile(const std::string& relative, Scene& scene, std::vector<ContentError>& errors, bool run) {
    json doc;
    std::string error;
    if (!readContentJson(relative, doc, error)) {
        errors.push_back({relative, "", "", error});
        return false;
    }
    return buildScene(doc, relative, scene, errors, run);
}

}  // namespace

UnbuiltRoots setUnbuiltRoots(UnbuiltRoots rule) { return std::exchange(unbuiltRoots(), std::move(rule)); }

bool buildSceneJson(const json& doc, const std::string& file, Scene& scene, std::vector<ContentError>& errors) {
    return buildScene(doc, file, scene, errors, false);
}

bool buildSceneFile(const std::string& relative, Scene& scene, std::vector<ContentError>& errors) {
    return buildSceneFile(relative, scene, errors, false);
}

std::vector<std::string> contentSceneNames(std::vector<ContentError>& errors) {
    const std::string file = "scenes/index.json";
    json doc;
    std::string error;
    std::vector<std::string> names;
    if (!readContentJson(file, doc, error)) {
        errors.push_back({file, "", "", error});
        return names;
    }
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
        errors.push_back({file, "", "", "the index holds {\"scenes\": [\"Name\", ...]}"});
        return names;
    }
    const json& list = doc["scenes"];
    for (size_t i = 0; i < list.size(); ++i) {
        std::string rel, err;
        if (!list[i].is_string() || !contentRelative("scenes/" + list[i].get<std::string>() + ".json", "", rel, err) ||
            rel.rfind("scenes/", 0) != 0) {
            errors.push_back({file, "/scenes/" + std::to_string(i), "", "a scene is named by a plain string"});
            continue;
        }
        names.push_back(list[i].get<std::string>());
    }
    return names;
}

// Moves roots marked "persistent" into the persistent scene once the new scene is live.
class PersistentRootsSystem : public System {
public:
    void sceneLoaded(Scene&) override {
        App& app = App::current();
        for (auto& r : PersistentMarks::take())
            if (SceneObject* o = r.get()) app.markPersistent(*o);
    }
};

bool registerContentScenes(App& app, std::vector<ContentError>& errors) {
    const size_t before = errors.size();
    std::vector<std::string> names = contentSceneNames(errors);
    for (const std::string& name : names) {
        app.registerScene(name, [name](Scene& scene) {
            std::vector<ContentError> errs;
            if (buildSceneFile("scenes/" + name + ".json", scene, errs, true)) return true;
            for (auto& e : errs) log::error("{}", e.text());
            return false;
        });
    }
    if (!app.system<PersistentRootsSystem>()) app.addSystem<PersistentRootsSystem>();
    return errors.size() == before;
}

std::vector<ContentError> checkAllContent() {
    std::vector<ContentError> errors;
    for (const std::string& name : contentSceneNames(errors)) {
        Scene scratch(name, -1);
        buildSceneFile("scenes/" + name + ".json", scratch, errors);
        scratch.destroyAll();
    }
    PersistentMarks::take();
    // Every template, whether a scene names it or not.
    std::error_code ec;
    const auto root = contentDir();
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".json") continue;
        const std::string rel = std::filesystem::relative(it->path(), root).generic_string();
        if (rel.rfind("prefabs/", 0) == 0) loadPrefabRef(rel, errors);
        else if (rel.rfind("scenes/", 0) == 0 && rel != "scenes/index.json") {
            const std::string name = rel.substr(7, rel.size() - 12);
            bool listed = false;
            std::vector<ContentError> ignore;
            for (auto& n : contentSceneNames(ignore)) listed |= n == name;
            if (!listed) errors.push_back({rel, "", "", "scene file is not listed in scenes/index.json"});
        }
    }
    return errors;
}

}  // namespace engine
