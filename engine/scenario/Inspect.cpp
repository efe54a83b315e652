/*
 * Prints a content scene as indented text for reading on a console. The scene name is looked up in
 * the content index, the scene is built from its JSON file, printed from its roots down, and
 * destroyed again. Component fields are read through reflection and turned into JSON text, so a
 * registered type needs no printing code of its own.
 */
#include "engine/scenario/Inspect.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/core/ContentLoader.h"
#include "engine/core/FloatText.h"
#include "engine/core/JsonParse.h"
#include "engine/core/ReflectJson.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {

// Adding 0.0f turns a negative zero into plain zero, so "-0" is not printed.
std::string vec(const Vec3& v) { return fmt::format("({:g}, {:g}, {:g})", v.x + 0.0f, v.y + 0.0f, v.z + 0.0f); }

// Fields are 32-bit floats widened to double; print each as the float it is (0.33, not
// 0.33000001311302185). Doubles that are not floats pass through unchanged.
void shortenFloats(nlohmann::json& j) {
    if (j.is_number_float()) {
        const double d = j.get<double>();
        const float f = static_cast<float>(d);
        // A double that survives the trip through float is rewritten from the float's short text;
        // 0.1 stored as a true double does not survive it and stays as it is.
        if (static_cast<double>(f) == d) j = std::stod(floatToText(f));
    } else if (j.is_structured()) {
        for (auto& child : j) shortenFloats(child);
    }
}

void printObject(const SceneObject& o, int depth, std::ostream& out) {
    const std::string pad(static_cast<size_t>(depth) * 2, ' ');
    const Transform& t = o.transform();
    out << pad << o.path() << "  [" << (o.activeSelf() ? "active" : "inactive") << ", tag " << o.tag << ", layer "
        << o.layer << "]  position " << vec(t.localPosition()) << " rotation " << vec(t.localEulerAngles()) << " scale "
        << vec(t.localScale()) << "\n";
    for (auto& c : o.components()) {
        // Only a Behaviour has an enabled flag, so other components are not marked disabled.
        const auto* b = dynamic_cast<const Behaviour*>(c.get());
        out << pad << "  #" << c->typeName() << (b && !b->enabled() ? " (disabled)" : "") << "\n";
        Value rec = reflectComponent(*c);
        if (!rec) {
            out << pad << "    (type not registered)\n";
            continue;
        }
        for (const Member& m : fieldsOf(rec, true)) {
            nlohmann::json j;
            if (m.property) {
                // The getter's result lives in the box, which has to outlast the toJson call that
                // reads it.
                Boxed box = m.property->get(*m.property, m.self);
                j = toJson(box.value());
            } else {
                j = toJson(m.value);
            }
            shortenFloats(j);
            out << pad << "    " << m.name << " = " << dumpJson(j) << "\n";
        }
        std::vector<MethodInfo> ops = methodsOf(rec);
        if (!ops.empty()) {
            out << pad << "    operations:";
            for (auto& op : ops) {
                out << " " << op.name << "(";
                for (int i = 0; i < op.arity; ++i) out << (i ? ", " : "") << op.args[i]->name;
                out << ")";
            }
            out << "\n";
        }
    }
    // Children follow all of their parent's components, indented two more spaces per level.
    for (Transform* child : t.children()) printObject(child->object(), depth + 1, out);
}

}  // namespace

void printScene(const Scene& scene, std::ostream& out) {
    out << "scene " << scene.name() << " (index " << scene.buildIndex() << ", " << scene.objectCount() << " objects)\n";
    for (SceneObject* r : scene.roots()) printObject(*r, 0, out);
}

int inspectContentScene(const std::string& name, std::ostream& out, std::ostream& err) {
    std::vector<ContentError> errors;
    const std::vector<std::string> names = contentSceneNames(errors);
    // The position in the index doubles as the scene's build index; with duplicate names the last
    // one wins.
    int index = -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) index = static_cast<int>(i);
    if (index < 0) {
        // Problems met while reading the index come first, since they may be why the name was not
        // found.
        for (auto& e : errors) err << e.text() << "\n";
        err << "no scene '" << name << "' in content/scenes/index.json";
        if (!names.empty()) {
            err << " (scenes:";
            for (auto& n : names) err << " " << n;
            err << ")";
        }
        err << "\n";
        return 2;
    }
    Scene scene(name, index);
    // The same error list is passed on, so a failed build also prints what reading the index
    // reported.
    const bool ok = buildSceneFile("scenes/" + name + ".json", scene, errors);
    int status = 0;
    if (!ok) {
        for (auto& e : errors) err << e.text() << "\n";
        status = 1;
    } else {
        printScene(scene, out);
    }
    // Runs after a failed build too, since that may have left some objects in the scene.
    scene.destroyAll();
    return status;
}

}  // namespace engine
