/*
 * Writes small content files into a temporary folder, builds scenes and prefabs from them, and
 * compares the live objects or the reported errors with what the JSON said. The fixture supplies a
 * crate template whose two objects refer to each other's parts, and results are mostly read
 * through Probe components looked up by path. Tests of the builder alone use a bare Scene and
 * empty it with destroyAll; tests of scene switching, logging and frames run an App. The last test
 * turns from the temporary folder to the real content.
 */
#include "engine/core/ContentLoader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioComponents.h"
#include "engine/core/App.h"
#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/ReflectJson.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UiComponents.h"
#include "game/Game.h"
#include "tests/support/Probe.h"
#include "tests/support/TempContentDir.h"

using namespace engine;
using nlohmann::json;

namespace {

// Gives a test its own content folder, holding one text asset and one prefab, before its body
// runs. The crate's root Probe points at its child Lid both as an object and as a component, so a
// copy shows whether inner references were carried over to the copy's own parts.
class ContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerCoreComponents();
        // The paths in the crate begin with the template's root name, Crate. Instances are renamed
        // in later tests, yet these references must still lead to the instance's own Lid.
        content.put("notes/hello.txt", "hi");
        content.put("prefabs/crate.json", R"({"root": {"name": "Crate", "components": [
            {"type": "Probe", "fields": {"label": "crate", "peer": "/Crate/Lid#Probe", "target": "/Crate/Lid"}}],
            "children": [{"name": "Lid", "components": [{"type": "Probe", "fields": {"label": "lid"}}]}]}})");
    }
    // Finds the object at a slash path and returns its Probe, or null when the object or the Probe
    // is missing. A root is matched by its whole path; for a deeper object the root's name is cut
    // off and Transform::find gets the rest. For "/Hud/Own" and root Hud, substr(3 + 2) leaves
    // "Own".
    Probe* probeAt(Scene& s, const std::string& path) {
        SceneObject* o = nullptr;
        // The slash added after the root's name keeps root "Hud" from claiming "/Hudson/X". The
        // loop does not stop at a match, so of two roots with the same name the later one wins.
        for (SceneObject* r : s.roots())
            if ("/" + r->name == path) o = r;
            else if (path.rfind("/" + r->name + "/", 0) == 0)
                if (Transform* t = r->transform().find(path.substr(r->name.size() + 2))) o = &t->object();
        return o ? o->getComponent<Probe>() : nullptr;
    }
    testsupport::TempContentDir content;
};

// Takes one Probe with a value of each kind from JSON into memory, back to JSON, into a second
// Probe and out again. The same fields object is the input and the expected output, so a new field
// kind needs an entry here to be covered.
TEST_F(ContentTest, EveryReflectedKindRoundTripsThroughAFile) {
    const json fields = json::parse(R"({
        "label": "all", "count": -3, "speed": 2.5, "precise": 0.125, "flag": true, "mode": "Done",
        "size": [1, 2], "offset": [1, 2, 3], "extra": [1, 2, 3, 4], "turn": [10, 20, 30],
        "tint": [0.5, 0.25, 1, 0.75],
        "curve": {"keys": [{"time": 0, "value": 1, "inTangent": 0, "outTangent": 2},
                           {"time": 1, "value": 3, "inTangent": 0, "outTangent": 0}]},
        "values": [0.5, 1.5], "entries": [{"key": "a", "amount": 1, "marks": [1]}, {"key": "b", "amount": 2, "marks": []}],
        "main": {"key": "m", "amount": 4, "marks": [7, 8]},
        "target": "/Other", "peer": "/Other#Probe", "rawPeer": "/Other",
        "note": "asset:notes/hello.txt", "spawn": "prefab:prefabs/crate.json",
        "onFire": [{"object": "/Other", "component": "Probe", "operation": "Add", "argument": 2}],
        "awakeCount": 0, "enableCount": 0, "startCount": 0, "updateCount": 0, "fixedCount": 0, "disableCount": 0,
        "enabled": false})");
    // The second object exists to be pointed at: target, peer, rawPeer and the onFire binding of
    // the first lead to it or its Probe.
    json doc = {{"objects",
                 json::array({{{"name", "All"}, {"components", json::array({{{"type", "Probe"}, {"fields", fields}}})}},
                              {{"name", "Other"}, {"components", json::array({{{"type", "Probe"}}})}}})}};
    Scene scene("t", 0);
    std::vector<ContentError> errors;
    ASSERT_TRUE(buildSceneJson(doc, "scenes/t.json", scene, errors)) << (errors.empty() ? "" : errors[0].text());
    Probe* p = probeAt(scene, "/All");
    Probe* other = probeAt(scene, "/Other");
    ASSERT_TRUE(p && other);
    EXPECT_EQ(p->mode, ProbeMode::Done);
    // peer was written with "#Probe" and rawPeer as the bare object path; both must arrive at the
    // same component, since the field's own type says which component is meant.
    EXPECT_EQ(p->peer.get(), other);
    EXPECT_EQ(p->rawPeer, other);
    EXPECT_EQ(p->target.get(), &other->object());
    ASSERT_TRUE(p->note);
    EXPECT_EQ(p->note->text, "hi");
    EXPECT_TRUE(p->spawn.valid());
    // Time 1 is the second key, so the curve must give that key's value, 3, whatever the tangents
    // are.
    EXPECT_FLOAT_EQ(p->curve.evaluate(1.0f), 3.0f);
    EXPECT_FALSE(p->enabled());
    EXPECT_TRUE(math::approxEqual(math::toEuler(p->turn), Vec3(10, 20, 30)));

    // Writing the component out gives back what was read (floats at float precision).
    json out = toJson(reflectComponent(*p));
    // Goes over the keys that were read, so members that the writer adds beyond them are not
    // compared.
    for (auto& [key, value] : fields.items()) {
        if (key == "turn") {
            // The angles pass through a rotation and back, which costs some precision: 10 may
            // return as 9.9999, so they get a tolerance in place of equality.
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[key][i].get<double>(), value[i].get<double>(), 1e-3);
        } else if (key == "onFire") {
            // The binding is compared by the object it names and by its argument.
            EXPECT_EQ(out[key][0]["object"], "/Other");
            EXPECT_EQ(out[key][0]["argument"], 2);
        } else if (key == "rawPeer" || key == "peer") {
            // The writer spells out the component, so rawPeer, read as "/Other", comes back as
            // "/Other#Probe" and cannot be compared with its input.
            EXPECT_EQ(out[key], "/Other#Probe");
        } else {
            // Plain equality is enough: nlohmann treats 1 and 1.0 as equal, and the fractions
            // used, such as 0.125 and 0.75, are exact in binary. A value like 0.1 in a float field
            // would fail here.
            EXPECT_EQ(out[key], value) << key;
        }
    }
    // And reading that output into a fresh probe reproduces it.
    Probe fresh;
    // This reader has no scene behind it, which is why the keys that need one are taken out of the
    // JSON first.
    JsonReader direct;
    // References need a scene, and the enabled flag a component on an object.
    out.erase("target"), out.erase("peer"), out.erase("rawPeer"), out.erase("onFire"), out.erase("enabled");
    // Fields are read straight into the object's memory through its type information, with no
    // SceneObject involved.
    ASSERT_TRUE(readJson(Value{&fresh, &typeOf<Probe>()}, out, direct, ""));
    json again = toJson(Value{&fresh, &typeOf<Probe>()});
    // The reference is now the first output and not the original text, so this compares two
    // results of the same writer.
    for (auto& [key, value] : out.items())
        if (key == "turn") {
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(again[key][i].get<double>(), value[i].get<double>(), 1e-3);
        } else {
            EXPECT_EQ(again[key], value) << key;
        }
    scene.destroyAll();
}

// The members' numbers have gaps: the third member, Done, is 5. That lets 3 serve as a value that
// lies inside the range but belongs to no member.
TEST_F(ContentTest, EnumsLoadByNameOrValueAndRejectOthers) {
    const TypeInfo& t = typeOf<ProbeMode>();
    ASSERT_EQ(t.enumInfo->members.size(), 3u);
    EXPECT_EQ(t.enumInfo->members[2].first, "Done");
    EXPECT_EQ(t.enumInfo->members[2].second, 5);
    // want counts where ok is true; the refused rows leave it at its default.
    struct Case {
        json in;
        bool ok;
        ProbeMode want;
    } cases[] = {{"Running", true, ProbeMode::Running},
                 {5, true, ProbeMode::Done},
                 {0, true, ProbeMode::Idle},
                 {3, false, {}},
                 {"done", false, {}},
                 {true, false, {}}};
    for (auto& c : cases) {
        ProbeMode m = ProbeMode::Idle;
        JsonReader r;
        // The last three rows must be refused: 3 has no member, "done" differs from "Done" in
        // case, and true is neither a name nor a number.
        EXPECT_EQ(readJson(Value{&m, &t}, c.in, r, "/mode"), c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(m, c.want) << c.in;
        }
    }
}

// The index counts from zero among the components of that type on the object, so "#Probe[1]" is
// B's second Probe. A stands before B in the file, so its reference can be settled only once B has
// been built.
TEST_F(ContentTest, AnIndexPicksTheNthComponentOfAType) {
    const json doc = json::parse(R"({"objects": [
        {"name": "A", "components": [{"type": "Probe", "fields": {"peer": "/B#Probe[1]"}}]},
        {"name": "B", "components": [{"type": "Probe", "fields": {"label": "first"}},
                                     {"type": "Probe", "fields": {"label": "second", "peer": "/B#Probe[0]"}}]}]})");
    Scene scene("t", 0);
    std::vector<ContentError> errors;
    ASSERT_TRUE(buildSceneJson(doc, "scenes/t.json", scene, errors)) << (errors.empty() ? "" : errors[0].text());
    Probe* a = probeAt(scene, "/A");
    ASSERT_TRUE(a && a->peer);
    EXPECT_EQ(a->peer->label, "second");
    // Follows two links, from A to B's second Probe and from there to B's first, which proves that
    // [0] and [1] were told apart.
    EXPECT_EQ(a->peer->peer->label, "first");
    scene.destroyAll();
}

// One mistake and the error it must give. The name becomes part of the test's name, and objects is
// pasted into a scene file as written, so it has to be a JSON array.
struct ErrorCase {
    const char* name;
    const char* objects;  // the scene's "objects" array
    // A JSON pointer from the top of the scene file to the offending value; indexes count from
    // zero.
    const char* location;
    // The path of the object being built when the error arose. It is empty where the entry has no
    // name yet, as for an instance whose template path is refused.
    const char* objectPath;
    const char* message;  // a part of the message
};

// Each location goes as deep as the mistake can be pinned down: a bad field ends at the field's
// name, a bad binding at its place in the list (onFire/0), and a bad vector part at the vector as
// a whole. Where an instance gives no name, the object path uses the template's, as in "/Crate".
// The number rows sit just past a limit or far beyond it: 2147483648 is one more than an int
// holds, and 1e39 is above the largest float, about 3.4e38.
const ErrorCase kErrorCases[] = {
    {"unknown type", R"([{"name": "A", "components": [{"type": "Nope"}]}])", "/objects/0/components/0/type", "/A",
     "unknown component type 'Nope'"},
    {"unknown field", R"([{"name": "A", "components": [{"type": "Probe", "fields": {"bogus": 1}}]}])",
     "/objects/0/components/0/fields/bogus", "/A", "unknown field 'bogus' of Probe"},
    {"wrong type",
     R"([{"name": "A", "children": [{"name": "B", "components": [{"type": "Probe", "fields": {"count": "x"}}]}]}])",
     "/objects/0/children/0/components/0/fields/count", "/A/B", "wrong type: int expects a whole number, got a string"},
    {"bad enum", R"([{"name": "A", "components": [{"type": "Probe", "fields": {"mode": "Flying"}}]}])",
     "/objects/0/components/0/fields/mode", "/A", "'Flying' is not a member of ProbeMode"},
    {"vector size", R"([{"name": "A", "position": [1, 2]}])", "/objects/0/position", "/A", "expects [x, y, z]"},
    {"unresolved object", R"([{"name": "A", "components": [{"type": "Probe", "fields": {"target": "/Nowhere"}}]}])",
     "/objects/0/components/0/fields/target", "/A", "unresolved reference '/Nowhere': no such object"},
    {"component missing",
     R"([{"name": "A", "components": [{"type": "Probe", "fields": {"peer": "/B"}}]}, {"name": "B"}])",
     "/objects/0/components/0/fields/peer", "/A", "the object has no Probe"},
    {"component index past the end",
     R"([{"name": "A", "components": [{"type": "Probe", "fields": {"peer": "/A#Probe[1]"}}]}])",
     "/objects/0/components/0/fields/peer", "/A", "the object has no Probe component"},
    {"component index not a number",
     R"([{"name": "A", "components": [{"type": "Probe", "fields": {"peer": "/A#Probe[x]"}}]}])",
     "/objects/0/components/0/fields/peer", "/A", "a component index is written \"#Type[N]\""},
    {"component in object field",
     R"([{"name": "A", "components": [{"type": "Probe", "fields": {"target": "/A#Probe"}}]}])",
     "/objects/0/components/0/fields/target", "/A", "names a component, but the field holds an object"},
    {"missing prefab",
     R"([{"name": "A", "components": [{"type": "Probe", "fields": {"spawn": "prefab:prefabs/none.json"}}]}])",
     "/objects/0/components/0/fields/spawn", "/A", "missing file"},
    {"missing asset",
     R"([{"name": "A", "components": [{"type": "Probe", "fields": {"note": "asset:notes/none.txt"}}]}])",
     "/objects/0/components/0/fields/note", "/A", "asset:notes/none.txt: missing file"},
    {"asset leaves content",
     R"([{"name": "A", "components": [{"type": "Probe", "fields": {"note": "asset:notes/../../etc/passwd"}}]}])",
     "/objects/0/components/0/fields/note", "/A", "leaves content/"},
    {"absolute asset", R"([{"name": "A", "components": [{"type": "Probe", "fields": {"note": "asset:/etc/passwd"}}]}])",
     "/objects/0/components/0/fields/note", "/A", "leaves content/"},
    {"prefab instance leaves content", R"([{"prefab": "prefab:../x.json"}])", "/objects/0/prefab", "",
     "leaves content/"},
    {"binding to nothing",
     R"([{"name": "A", "components": [{"type": "Probe", "fields": {"onFire": [{"object": "/A", "operation": "Nope"}]}}]}])",
     "/objects/0/components/0/fields/onFire/0", "/A", "nothing on '/A' has an operation 'Nope'"},
    {"binding argument",
     R"([{"name": "A", "components": [{"type": "Probe", "fields": {"onFire": [{"object": "/A", "operation": "Add", "argument": "x"}]}}]}])",
     "/objects/0/components/0/fields/onFire/0", "/A", "argument of 'Add'"},
    {"binding arity",
     R"([{"name": "A", "components": [{"type": "Probe", "fields": {"onFire": [{"object": "/A", "operation": "Sum", "argument": 1}]}}]}])",
     "/objects/0/components/0/fields/onFire/0", "/A", "takes 3 arguments"},
    {"unknown object key", R"([{"name": "A", "colour": 1}])", "/objects/0/colour", "/A",
     "unknown key 'colour' in an object"},
    {"fields outside fields", R"([{"name": "A", "components": [{"type": "Probe", "count": 1}]}])",
     "/objects/0/components/0/count", "/A", "fields go under \"fields\""},
    {"override of a missing child",
     R"([{"prefab": "prefab:prefabs/crate.json", "overrides": {"Handle#Probe": {"count": 1}}}])",
     "/objects/0/overrides/Handle#Probe", "/Crate", "the prefab has no object 'Handle'"},
    {"layer range", R"([{"name": "A", "layer": 40}])", "/objects/0/layer", "/A", "outside 0 .. 31"},
    {"comment not a text", R"([{"name": "A", "components": [{"type": "Probe", "_comment": 3}]}])",
     "/objects/0/components/0/_comment", "/A", "\"_comment\" must be a string"},
    {"persistent not a flag", R"([{"name": "A", "persistent": "yes"}])", "/objects/0/persistent", "/A",
     "\"persistent\" is a boolean"},
    // Numbers a field cannot hold are refused, not wrapped or rounded to infinity.
    {"int overflow", R"([{"name": "A", "components": [{"type": "Probe", "fields": {"count": 2147483648}}]}])",
     "/objects/0/components/0/fields/count", "/A",
     "2147483648 is outside the range of int (-2147483648 .. 2147483647)"},
    {"int beyond 64 bits",
     R"([{"name": "A", "components": [{"type": "Probe", "fields": {"count": 18446744073709551615}}]}])",
     "/objects/0/components/0/fields/count", "/A", "is outside the range of int"},
    {"whole float beyond int", R"([{"name": "A", "components": [{"type": "Probe", "fields": {"count": -1e300}}]}])",
     "/objects/0/components/0/fields/count", "/A", "-1e+300 is outside the range of int"},
    {"float overflow", R"([{"name": "A", "components": [{"type": "Probe", "fields": {"speed": 1e39}}]}])",
     "/objects/0/components/0/fields/speed", "/A", "1e+39 is outside the range of float"},
    {"vector part overflow", R"([{"name": "A", "position": [0, 1e39, 0]}])", "/objects/0/position", "/A",
     "expects [x, y, z]"},
    {"enum value beyond 64 bits",
     R"([{"name": "A", "components": [{"type": "Probe", "fields": {"mode": 18446744073709551615}}]}])",
     "/objects/0/components/0/fields/mode", "/A", "ProbeMode has no member with value 18446744073709551615"},
};

// Joins the fixture to the table, so the crate and the text asset are on disk for rows that use
// them, such as the override of a missing child.
class ContentErrorTest : public ContentTest, public ::testing::WithParamInterface<ErrorCase> {};

// Builds a scene file around the row's objects and looks at the first error alone; later ones may
// follow from the same mistake and are not compared.
TEST_P(ContentErrorTest, NamesFileLocationAndObject) {
    const ErrorCase& c = GetParam();
    content.put("scenes/bad.json", std::string(R"({"objects": )") + c.objects + "}");
    Scene scene("bad", 0);
    std::vector<ContentError> errors;
    EXPECT_FALSE(buildSceneFile("scenes/bad.json", scene, errors));
    ASSERT_FALSE(errors.empty());
    const ContentError& e = errors.front();
    EXPECT_EQ(e.file, "scenes/bad.json");
    EXPECT_EQ(e.location, c.location);
    EXPECT_EQ(e.objectPath, c.objectPath);
    // The row holds a part of the message, so wording around it may change without touching the
    // table.
    EXPECT_NE(e.message.find(c.message), std::string::npos) << e.text();
    // rfind from position 0 returns 0 only if the text begins with the prefix, so this pins the
    // order file, colon, location, with "content/" put before the file's relative path.
    EXPECT_EQ(e.text().rfind("content/scenes/bad.json:" + std::string(c.location), 0), 0u) << e.text();
    scene.destroyAll();
}

// GoogleTest takes letters, digits and underscores in a parameter's name, so other characters are
// replaced: "unknown type" runs as unknown_type. Two rows must not become equal this way, since
// test names have to be unique.
INSTANTIATE_TEST_SUITE_P(Cases, ContentErrorTest, ::testing::ValuesIn(kErrorCases), [](const auto& info) {
    std::string n = info.param.name;
    // The cast is needed because isalnum is undefined for negative values, which a plain char may
    // have.
    for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
});

// Covers failures of a whole file: bad syntax, a missing file, a template that contains itself,
// too much nesting and too many bytes. The table is written first, the remaining files are put
// next, and the builds run last.
TEST_F(ContentTest, FileLevelErrors) {
    // The third line has four spaces, then {"name": and a space, which puts the closing brace,
    // where a value was due, at column 14.
    content.put("scenes/broken.json", "{\n  \"objects\": [\n    {\"name\": }\n]}");
    content.put("prefabs/loop.json",
                R"({"root": {"name": "Loop", "children": [{"prefab": "prefab:prefabs/loop.json"}]}})");
    // This scene and badname.json are well formed themselves; the mistake sits in the template
    // they name.
    content.put("scenes/loop.json", R"({"objects": [{"prefab": "prefab:prefabs/loop.json"}]})");
    content.put("prefabs/badname.json", R"({"root": {"name": 5}})");
    content.put("scenes/badname.json", R"({"objects": [{"prefab": "prefab:prefabs/badname.json"}]})");
    // The file that is built and the file that is blamed are kept apart: an error inside a
    // template must name the template, not the scene that uses it.
    struct Case {
        const char* file;
        const char* errorFile;
        const char* message;
    } cases[] = {{"scenes/broken.json", "scenes/broken.json", "invalid JSON at line 3, column 14"},
                 {"scenes/absent.json", "scenes/absent.json", "missing file"},
                 {"scenes/loop.json", "prefabs/loop.json", "prefab:prefabs/loop.json contains an instance of itself"},
                 {"scenes/badname.json", "prefabs/badname.json", "wrong type"},
                 {"scenes/overflow.json", "scenes/overflow.json",
                  "invalid JSON at line 1, column 47: number overflow parsing '1e99999'"},
                 {"scenes/deep.json", "scenes/deep.json", "/objects/0/children/0/children/0/children/0"},
                 {"scenes/huge.json", "scenes/huge.json", "bytes is over the limit of 2097152"}};
    // Column 47 in the table is the last digit of 1e99999: the opening bracket of position is at
    // column 40 and the number fills 41 to 47.
    content.put("scenes/overflow.json", R"({"objects": [{"name": "A", "position": [1e99999, 0, 0]}]})");
    // Each level is an object and its children array: 5000 levels would overflow the stack of any
    // recursive reader.
    std::string deep = R"({"objects": [)";
    // The brackets are left open on purpose. The expected message names a place in the nesting, so
    // the reader has to give up on depth before it gets to the unfinished end.
    for (int i = 0; i < 5000; ++i) deep += R"({"children": [)";
    content.put("scenes/deep.json", deep);
    // 3 << 20 is 3145728 spaces, above the limit of 2097152 bytes. The JSON is otherwise sound, so
    // size is the one reason to refuse it.
    content.put("scenes/huge.json", R"({"objects": [], "pad": ")" + std::string(3u << 20, ' ') + "\"}");
    for (auto& c : cases) {
        // A new scene and error list for each row keep one failed build from showing up in the
        // next.
        Scene scene("x", 0);
        std::vector<ContentError> errors;
        EXPECT_FALSE(buildSceneFile(c.file, scene, errors)) << c.file;
        ASSERT_FALSE(errors.empty()) << c.file;
        EXPECT_EQ(errors.front().file, c.errorFile);
        EXPECT_NE(errors.front().message.find(c.message), std::string::npos) << errors.front().text();
        scene.destroyAll();
    }
}

// A broken scene must not stop the others: it is registered, refuses to load, and leaves the app
// able to load a good one afterwards.
TEST_F(ContentTest, ASceneWithErrorsDoesNotStart) {
    content.put("scenes/index.json", R"({"scenes": ["Good", "Bad"]})");
    content.put("scenes/Good.json", R"({"objects": [{"name": "G", "components": [{"type": "Probe"}]}]})");
    content.put("scenes/Bad.json",
                R"({"objects": [{"name": "B", "components": [{"type": "Probe", "fields": {"nope": 1}}]}]})");
    App app;
    std::vector<ContentError> errors;
    // Registration succeeds although Bad.json has an unknown field; that error is due when the
    // scene is loaded. The order in index.json gives the scene numbers, so Bad is 1.
    ASSERT_TRUE(registerContentScenes(app, errors));
    EXPECT_EQ(app.sceneIndex("Bad"), 1);
    LogCapture logs;
    EXPECT_FALSE(app.loadSceneNow("Bad"));
    // The count must be exactly one: the error is neither lost nor logged again on the way up
    // through the load.
    EXPECT_EQ(
        logs.count(LogLevel::Error,
                   "content/scenes/Bad.json:/objects/0/components/0/fields/nope: /B: unknown field 'nope' of Probe"),
        1);
    // Nothing of the refused scene may have reached the current one, not even the object whose
    // field was wrong.
    EXPECT_EQ(app.scene().findAnyByName("B"), nullptr);
    EXPECT_TRUE(app.loadSceneNow("Good"));
}

// Two instances of one template sit side by side, so a change or reference that leaked from one to
// the other would show.
TEST_F(ContentTest, PrefabInstancesCopyTheirOwnReferencesAndTakeOverrides) {
    // An override key is a path below the instance's root: "Lid#Probe" sets fields of a component,
    // while "Lid" sets properties of the object itself. The second instance adds a component
    // instead of overriding one.
    content.put("scenes/s.json", R"({"objects": [
        {"prefab": "prefab:prefabs/crate.json", "name": "First", "position": [1, 0, 0],
         "overrides": {"Lid#Probe": {"label": "first lid"}, "Lid": {"tag": "Lid"}}},
        {"prefab": "prefab:prefabs/crate.json", "name": "Second", "components": [{"type": "Probe", "fields": {"label": "extra"}}]}]})");
    Scene scene("s", 0);
    std::vector<ContentError> errors;
    ASSERT_TRUE(buildSceneFile("scenes/s.json", scene, errors)) << errors[0].text();
    Probe* first = probeAt(scene, "/First");
    Probe* second = probeAt(scene, "/Second");
    ASSERT_TRUE(first && second);
    // The template says "/Crate/Lid", but neither instance is called Crate any more. Each peer
    // must have been turned to the Lid under its own root.
    EXPECT_EQ(first->peer.get(), probeAt(scene, "/First/Lid"));
    EXPECT_EQ(second->peer.get(), probeAt(scene, "/Second/Lid"));
    EXPECT_EQ(first->peer->label, "first lid");
    // The label override of the first instance must not have written into the shared template.
    EXPECT_EQ(second->peer->label, "lid");
    EXPECT_EQ(first->peer->object().tag, "Lid");
    EXPECT_TRUE(math::approxEqual(first->transform().position(), Vec3(1, 0, 0)));
    std::vector<Probe*> all;
    second->object().getComponents(all);
    // A component added by the instance comes after those of the template, which is why the extra
    // one is expected at index 1.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1]->label, "extra");
    scene.destroyAll();
}

// A template's first instance is built once, and checked as the template alone is: a broken one
// reports exactly what checking the template alone reports, then that the instance could not be
// loaded, and leaves nothing of itself in the scene.
TEST_F(ContentTest, ABrokenTemplateFirstMetAsAnInstanceReportsWhatItsOwnCheckReports) {
    // The third root below uses activeObject. Without its registration it would fail as an unknown
    // type and not through the component's own check.
    game::registerAllTypes();
    content.put("prefabs/lid.json", R"({"root": {"name": "Lid", "components": [{"type": "Probe"}]}})");
    content.put("prefabs/inner.json",
                R"({"root": {"name": "Inner", "components": [{"type": "Probe", "fields": {"count": "x"}}]}})");
    // Before is built ahead of the broken instance, so it shows that the clean-up removes the
    // instance's objects and no others. It also makes the instance number 1 in the list.
    content.put("scenes/s.json",
                R"({"objects": [{"name": "Before"}, {"prefab": "prefab:prefabs/box.json", "name": "Held"}]})");
    const char* const roots[] = {
        // a field error after a good template inside
        R"({"name": "Box", "children": [{"prefab": "prefab:prefabs/lid.json"},
            {"name": "In", "components": [{"type": "Probe", "fields": {"bogus": 1}}]}]})",
        R"({"name": "Box", "components": [{"type": "Probe", "fields": {"peer": "/Box/Gone#Probe"}}]})",
        // a component's own authoring check
        R"({"name": "Box", "components": [{"type": "activeObject"}]})",
        R"({"name": "Box", "children": [{"prefab": "prefab:prefabs/inner.json"}]})",
    };
    // Each root is loaded twice, first alone and then through the scene, and the two error lists
    // are compared. Stating no expected texts here lets the messages change freely as long as both
    // ways agree.
    for (const char* root : roots) {
        SCOPED_TRACE(root);
        content.put("prefabs/box.json", std::string(R"({"root": )") + root + "}");
        // The same path gets new text on each pass, so a copy kept from the pass before must not
        // be used.
        clearContentCache();
        std::vector<ContentError> alone;
        EXPECT_FALSE(loadPrefabRef("prefabs/box.json", alone));
        ASSERT_FALSE(alone.empty());
        // Cleared again, or the scene would find the template already tried by the load above and
        // not meet it first as an instance.
        clearContentCache();
        Scene scene("s", 0);
        std::vector<ContentError> errors;
        EXPECT_FALSE(buildSceneFile("scenes/s.json", scene, errors));
        // The scene's list is the template's errors in the same order plus one closing error for
        // the instance; with two errors alone, three are expected here.
        ASSERT_EQ(errors.size(), alone.size() + 1);
        for (size_t i = 0; i < alone.size(); ++i) EXPECT_EQ(errors[i].text(), alone[i].text());
        EXPECT_EQ(errors.back().text(),
                  "content/scenes/s.json:/objects/1/prefab: prefab:prefabs/box.json could not be loaded");
        // Objects built before the error was found, such as the good Lid in the first root, must
        // be gone as well.
        EXPECT_EQ(scene.objectCount(), 1u) << "only /Before";
        scene.destroyAll();
    }
}

// Building a template's first instance and its check in one must not lose or repeat what the
// template warns of: one warning per instance built.
TEST_F(ContentTest, ATemplatesWarningsComeOncePerInstance) {
    // AudioSource is registered here because the fixture registers the core types.
    registerAudioComponents();
    content.put("prefabs/horn.json", R"({"root": {"name": "Horn", "components": [
        {"type": "AudioSource", "fields": {"clip": "asset:sounds/none.wav"}}]}})");
    content.put("scenes/s.json", R"({"objects": [{"prefab": "prefab:prefabs/horn.json", "name": "A"},
        {"prefab": "prefab:prefabs/horn.json", "name": "B"}]})");
    // Capture starts before the build, since the warnings are given while the instances are being
    // made.
    LogCapture logs;
    Scene scene("s", 0);
    std::vector<ContentError> errors;
    // A clip that cannot be found is a warning and not an error, so the build has to succeed.
    ASSERT_TRUE(buildSceneFile("scenes/s.json", scene, errors)) << errors[0].text();
    int warnings = 0;
    // Adds 1 for a log line that names the clip and 0 otherwise.
    for (const LogLine& l : logs.lines()) warnings += l.text.find("asset:sounds/none.wav") != std::string::npos;
    // Two instances give two warnings. A check that warned again on top of the first instance
    // would make it three, and one that swallowed its warning would leave one.
    EXPECT_EQ(warnings, 2);
    scene.destroyAll();
}

// Roots the game's set-up would destroy unseen are left unbuilt in a run: their templates are not
// read (this one is broken), references and bindings into them stay empty without an error, the
// others resolve as ever, and checking content builds every root.
TEST_F(ContentTest, RootsTheRunLeavesOutAreNotBuiltAndReferencesIntoThemStayEmpty) {
    // The broken template doubles as a detector: the scene can load only if its file is not
    // examined, and the later check must trip over it.
    content.put("scenes/index.json", R"({"scenes": ["S"]})");
    content.put("prefabs/broken.json", R"({"root": {"name": "Broken", "fields": 1}})");
    content.put("scenes/S.json", R"({"objects": [
        {"prefab": "prefab:prefabs/broken.json", "name": "Unused", "active": false},
        {"name": "Twice", "children": [{"name": "Kid", "components": [{"type": "Probe"}]}]},
        {"name": "User", "components": [{"type": "Probe", "fields": {
            "target": "/Unused/Deep", "peer": "/Twice/Kid#Probe",
            "onFire": [{"object": "/Unused", "operation": "Add", "argument": 1}]}}]}]})");
    std::vector<std::string> asked;
    // The hook is shared by the whole program, so the one it replaces is kept and put back at the
    // end. It answers with the names of the roots to leave out and notes which file it was asked
    // about.
    const UnbuiltRoots kept = setUnbuiltRoots([&](const std::string& file, const json&) {
        asked.push_back(file);
        return std::vector<std::string>{"Unused"};
    });
    {
        // The app lives in its own block, so its scene is gone before the same file is built again
        // for checking.
        App app;
        std::vector<ContentError> errors;
        ASSERT_TRUE(registerContentScenes(app, errors));
        LogCapture logs;
        ASSERT_TRUE(app.loadSceneNow("S")) << (logs.lines().empty() ? "" : logs.lines()[0].text);
        // One question for the scene as a whole, not one per root or per template.
        EXPECT_EQ(asked, std::vector<std::string>{"scenes/S.json"});
        EXPECT_EQ(app.scene().findAnyByName("Unused"), nullptr);
        Probe* user = probeAt(app.scene(), "/User");
        ASSERT_NE(user, nullptr);
        // "/Unused/Deep" lies below the left-out root, and whether such a child exists cannot be
        // known without reading the template. The reference is therefore empty and no error is
        // raised.
        EXPECT_EQ(user->target.get(), nullptr);
        EXPECT_EQ(user->peer.get(), probeAt(app.scene(), "/Twice/Kid"));
        // Needed beside the line above, which two null pointers would also satisfy.
        EXPECT_NE(user->peer.get(), nullptr);
        // The binding keeps its place in the list though its object was left out.
        ASSERT_EQ(user->onFire.size(), 1u);
        user->Fire();  // a binding to nothing does nothing
    }
    // The hook is still set here, yet buildSceneFile must build the root it names; the error from
    // the broken template is the proof.
    Scene checked("S", 0);
    std::vector<ContentError> errors;
    EXPECT_FALSE(buildSceneFile("scenes/S.json", checked, errors)) << "checking builds every root";
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front().file, "prefabs/broken.json");
    checked.destroyAll();
    // The hook holds a reference to the local list asked, so it has to be taken out before this
    // test returns.
    setUnbuiltRoots(kept);
}

// A game run reads a template that a field names and checks it at its first copy (most are never
// copied in a run: the bikes not chosen): a broken one lets the scene start, and its copies fail
// with the errors its check gives. Checking content, and loadPrefabRef, still check it at once.
TEST_F(ContentTest, ARunChecksATemplateNamedByAFieldWhenItIsFirstCopied) {
    // Two templates are named by fields and not placed in the scene, one sound and one with an
    // unknown field, so the late check can be seen both to pass and to fail.
    content.put("scenes/index.json", R"({"scenes": ["S"]})");
    content.put("prefabs/bad.json",
                R"({"root": {"name": "Bad", "components": [{"type": "Probe", "fields": {"bogus": 1}}]}})");
    content.put("prefabs/good.json", R"({"root": {"name": "Good", "components": [{"type": "Probe"}]}})");
    content.put("scenes/S.json", R"({"objects": [
        {"name": "UsesBad", "components": [{"type": "Probe", "fields": {"spawn": "prefab:prefabs/bad.json"}}]},
        {"name": "UsesGood", "components": [{"type": "Probe", "fields": {"spawn": "prefab:prefabs/good.json"}}]}]})");
    // The same text is expected from the run, from the strict load and, inside a longer message,
    // from the content check.
    const std::string badError =
        "content/prefabs/bad.json:/root/components/0/fields/bogus: /Bad: unknown field 'bogus' of Probe";
    {
        App app;
        std::vector<ContentError> errors;
        ASSERT_TRUE(registerContentScenes(app, errors));
        ASSERT_TRUE(app.loadSceneNow("S"));
        Probe* bad = probeAt(app.scene(), "/UsesBad");
        Probe* good = probeAt(app.scene(), "/UsesGood");
        // The broken template still gives a reference that counts as set, because so far it has
        // been read but not checked.
        ASSERT_TRUE(bad && good && bad->spawn && good->spawn);
        // The good template is copied first, which shows that the late check does not stand in the
        // way of a sound one.
        SceneObject* copy = good->spawn.instantiate();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->name, "Good(Clone)");
        LogCapture logs;
        EXPECT_EQ(bad->spawn.instantiate(), nullptr);
        EXPECT_EQ(logs.count(LogLevel::Error, badError), 1);
        // Emptied so that the counts below belong to the second attempt alone.
        logs.clear();
        EXPECT_EQ(bad->spawn.instantiate(), nullptr) << "still broken";
        EXPECT_EQ(logs.count(LogLevel::Error, badError), 0) << "its errors were said once";
        EXPECT_FALSE(logs.lines().empty()) << "but the failed copy is";
        app.frame(1.0 / 60);
        EXPECT_EQ(app.scene().findAnyByName("Bad"), nullptr);
        // Read in the run, never checked: a strict load checks it now.
        std::vector<ContentError> strict;
        // The failed copies above do not count as an answer: a strict load must report the error
        // again, in full, into its own list.
        EXPECT_FALSE(loadPrefabRef("prefabs/bad.json", strict));
        ASSERT_FALSE(strict.empty());
        EXPECT_EQ(strict.front().text(), badError);
    }
    // Makes the content check start from the files and not from what the run has already read.
    clearContentCache();
    Scene checked("S", 0);
    std::vector<ContentError> errors;
    EXPECT_FALSE(buildSceneFile("scenes/S.json", checked, errors));
    ASSERT_FALSE(errors.empty());
    // The check blames the field in the scene that names the template and quotes the template's
    // own error inside the message, so both places can be found from one line.
    EXPECT_EQ(errors.front().location, "/objects/0/components/0/fields/spawn");
    EXPECT_NE(errors.front().message.find("in prefab:prefabs/bad.json: " + badError), std::string::npos)
        << errors.front().text();
    checked.destroyAll();
}

// A template may point at scene objects outside itself ("/Sound", "/Panel"): such references are
// resolved in the scene that holds the instance, and an override of the field replaces them.
// (Its objects and components also carry "_comment" notes, which the loader passes over.)
TEST_F(ContentTest, TemplateReferencesOutsideThemselvesResolveInTheHoldingScene) {
    // "/Sound" does not begin with the template's root name, so it points outside; "/Clicker/Face"
    // does and stays inside. The binding points outside too.
    content.put("prefabs/clicker.json", R"({"root": {"name": "Clicker", "_comment": "notes are allowed",
        "components": [{"type": "Probe", "_comment": "here too", "fields": {
        "target": "/Sound", "peer": "/Clicker/Face#Probe",
        "onFire": [{"object": "/Sound", "operation": "Add", "argument": 1}]}}],
        "children": [{"name": "Face", "components": [{"type": "Probe"}]}]}})");
    // Nests the clicker twice, once with its binding turned to the panel and once unchanged. The
    // key "#Probe" has nothing before the hash, so it means a component on the instance's own
    // root.
    content.put("prefabs/panel.json", R"({"root": {"name": "Panel", "children": [
        {"prefab": "prefab:prefabs/clicker.json", "name": "Own",
         "overrides": {"#Probe": {"onFire": [{"object": "/Panel", "operation": "SetActive", "argument": false}]}}},
        {"prefab": "prefab:prefabs/clicker.json", "name": "Plain"}]}})");
    std::vector<ContentError> errors;
    // Taken alone, the panel has no "/Sound" to offer. That must not count as an error yet, since
    // the holding scene may supply it.
    EXPECT_TRUE(loadPrefabRef("prefabs/panel.json", errors).valid()) << errors[0].text();  // checked on its own

    // Silent replaces the outside reference with null and the binding list with an empty one, so
    // nothing of the template's remains to be resolved. Sound stands last in the file and must
    // still be found.
    content.put("scenes/s.json", R"({"objects": [
        {"prefab": "prefab:prefabs/panel.json", "name": "Hud"},
        {"prefab": "prefab:prefabs/clicker.json", "name": "Silent", "overrides": {"#Probe": {"target": null, "onFire": []}}},
        {"name": "Sound", "components": [{"type": "Probe"}]}]})");
    Scene scene("s", 0);
    ASSERT_TRUE(buildSceneFile("scenes/s.json", scene, errors)) << errors[0].text();
    Probe* sound = probeAt(scene, "/Sound");
    Probe* own = probeAt(scene, "/Hud/Own");
    Probe* plain = probeAt(scene, "/Hud/Plain");
    Probe* silent = probeAt(scene, "/Silent");
    ASSERT_TRUE(sound && own && plain && silent);
    // The reference passed through two templates, clicker inside panel, before it was resolved in
    // the scene.
    EXPECT_EQ(plain->target.get(), &sound->object());
    EXPECT_EQ(plain->peer.get(), probeAt(scene, "/Hud/Plain/Face"));  // its own part stays its own
    // The binding adds 1, so the count tells how often the sound was reached.
    plain->Fire();
    EXPECT_EQ(sound->count, 1);
    own->Fire();  // the override's binding reached the panel it sits in, not the sound
    // Still 1: had the template's binding been kept beside the override, this would be 2.
    EXPECT_EQ(sound->count, 1);
    // The override said "/Panel", but that instance is called Hud here, so the outer template's
    // root name was followed through the renaming.
    EXPECT_FALSE(scene.findAnyByName("Hud")->activeSelf());
    EXPECT_EQ(silent->target.get(), nullptr);
    EXPECT_TRUE(silent->onFire.empty());
    scene.destroyAll();

    // Where the outside object is missing, the scene names the template's file and field.
    content.put("scenes/lonely.json", R"({"objects": [{"prefab": "prefab:prefabs/clicker.json"}]})");
    // The error list is shared with the builds above, so it is emptied before it is judged again.
    Scene lonely("lonely", 0);
    errors.clear();
    EXPECT_FALSE(buildSceneFile("scenes/lonely.json", lonely, errors));
    std::vector<std::string> texts;
    for (auto& e : errors) texts.push_back(e.text());
    // Looks for one text among several, since the binding to the missing "/Sound" may be reported
    // as well.
    EXPECT_THAT(texts,
                ::testing::Contains(
                    "content/prefabs/clicker.json:/root/components/0/fields/target: /Clicker: unresolved reference "
                    "'/Sound': no such object"));
    lonely.destroyAll();
}

// Follows a copy through its first steps: awake and enable happen inside instantiate, start waits
// for the next frame. Code that makes a copy may thus rely on awake having run, but not on start.
TEST_F(ContentTest, InstantiatedTemplatesAreNamedCloneAndAwakeBeforeReturning) {
    App app;
    std::vector<ContentError> errors;
    PrefabRef ref = loadPrefabRef("prefabs/crate.json", errors);
    ASSERT_TRUE(ref.valid());
    SceneObject* a = ref.instantiate(Vec3(0, 5, 0), Quat(1, 0, 0, 0));
    SceneObject* b = ref.instantiate();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->name, "Crate(Clone)");
    Probe* pa = a->getComponent<Probe>();
    EXPECT_EQ(pa->awakeCount, 1);
    EXPECT_EQ(pa->enableCount, 1);
    EXPECT_EQ(pa->startCount, 0);
    // The crate's inner reference must lead to the Lid of this copy.
    EXPECT_EQ(pa->peer.get(), a->transform().find("Lid")->object().getComponent<Probe>());
    // Two copies of one template must not share their parts.
    EXPECT_NE(pa->peer.get(), b->getComponent<Probe>()->peer.get());
    EXPECT_TRUE(math::approxEqual(a->transform().position(), Vec3(0, 5, 0)));
    // One frame is enough to start the copies made before it.
    app.frame(1.0 / 60);
    EXPECT_EQ(pa->startCount, 1);
    LogCapture logs;
    // An empty reference gives null and one logged error instead of a crash, so callers have to
    // check the result.
    EXPECT_EQ(PrefabRef().instantiate(), nullptr);
    EXPECT_EQ(logs.count(LogLevel::Error, "The Object you want to instantiate is null."), 1);
}

// Loads a second scene in the background, holds it back for ten frames, then lets it in. Both
// scenes declare a persistent Keeper, so the switch also shows which of the two stays.
TEST_F(ContentTest, AsyncLoadHoldsAtNinetyPercentUntilAllowedAndPersistentObjectsSurvive) {
    content.put("scenes/index.json", R"({"scenes": ["One", "Two"]})");
    content.put("scenes/One.json", R"({"objects": [
        {"name": "Keeper", "persistent": true, "components": [{"type": "Probe", "fields": {"label": "kept"}}]},
        {"name": "Local", "components": [{"type": "Probe"}]},
        {"name": "Other", "components": [{"type": "Probe"}]}]})");
    content.put("scenes/Two.json", R"({"objects": [
        {"name": "Keeper", "persistent": true, "components": [{"type": "Probe", "fields": {"label": "duplicate"}}]},
        {"name": "Fresh", "components": [{"type": "Probe", "fields": {"target": "/Keeper"}}]}]})");
    App app;
    std::vector<ContentError> errors;
    ASSERT_TRUE(registerContentScenes(app, errors));
    ASSERT_TRUE(app.loadSceneNow("One"));
    app.frame(1.0 / 60);
    Probe* local = app.scene().findAnyByName("Local")->getComponent<Probe>();
    // The plain pointer may not be used once its object is destroyed; the Ref turns empty instead
    // and can be asked after the switch.
    Ref<Probe> localRef(local);
    // A persistent object is looked up in the app's persistent scene, not in the scene that
    // declared it.
    Probe* keeper = app.persistentScene().findAnyByName("Keeper")->getComponent<Probe>();
    ASSERT_TRUE(keeper);
    // The counter is static and other tests add to it, so the difference is what counts.
    const int destroyedBefore = Probe::destroyedTotal;

    auto op = app.loadSceneAsync("Two");
    ASSERT_TRUE(op);
    // Set before the first frame runs, or the load might finish and switch scenes straight away.
    op->allowSceneActivation = false;
    float last = 0;
    // Progress may stand still but must not fall, and 0.9 is its ceiling for as long as the switch
    // is forbidden.
    for (int i = 0; i < 10; ++i) {
        app.frame(1.0 / 60);
        EXPECT_GE(op->progress, last);
        EXPECT_LE(op->progress, 0.9f);
        last = op->progress;
    }
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(app.scene().name(), "One");
    // The old scene is still the live one during the wait: its objects have not even been
    // disabled.
    EXPECT_EQ(local->disableCount, 0);

    op->allowSceneActivation = true;
    // The permission takes effect within the next frame.
    app.frame(1.0 / 60);
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(app.scene().name(), "Two");
    EXPECT_FALSE(localRef);  // onDisable, onDestroy, gone
    // The two are Local and Other. Keeper stays, and its duplicate in the second scene must not
    // add to the count.
    EXPECT_EQ(Probe::destroyedTotal, destroyedBefore + 2);
    EXPECT_EQ(keeper->awakeCount, 1);
    // The Keeper that was there first wins: it is not woken again and does not take the label
    // "duplicate".
    EXPECT_EQ(keeper->label, "kept");
    SceneObject* fresh = app.scene().findAnyByName("Fresh");
    ASSERT_TRUE(fresh);
    // The reference was written beside the duplicate, but it must lead to the Keeper that
    // survived, in the persistent scene.
    EXPECT_EQ(fresh->getComponent<Probe>()->target.get(), &keeper->object());
    EXPECT_EQ(app.scene().findAnyByName("Keeper"), nullptr);

    // Reloading by index builds the scene again.
    Ref<SceneObject> oldFresh(fresh);
    // The scene's name is the same before and after, so it cannot show a reload; the emptied
    // reference to the old Fresh does.
    ASSERT_TRUE(app.loadScene(app.scene().buildIndex()));
    app.frame(1.0 / 60);
    EXPECT_EQ(app.scene().name(), "Two");
    EXPECT_FALSE(oldFresh);
    EXPECT_NE(app.scene().findAnyByName("Fresh"), nullptr);
}

// Works on a Probe that sits on no object: reflection needs an address and its type, nothing from
// a scene. As a plain test without the fixture, it registers the components itself.
TEST(Reflection, OperationsPropertiesAndGlobals) {
    registerCoreComponents();
    Probe p;
    // A Value points at p and does not copy it, so the calls below change p itself.
    Value rec{&p, &typeOf<Probe>()};
    MethodInfo sum;
    ASSERT_TRUE(findMethod(rec, "Sum", sum));
    ASSERT_EQ(sum.arity, 3);
    // With 1, 2 and 4, a dropped or repeated argument changes the total: passing b twice and c not
    // at all would give 5 and not 7.
    int a = 1, b = 2, c = 4;
    Value args[] = {{&a, &typeOf<int>()}, {&b, &typeOf<int>()}, {&c, &typeOf<int>()}};
    Boxed r = sum.invoke(sum, &p, args);
    ASSERT_TRUE(r);
    EXPECT_EQ(*static_cast<int*>(r.value().ptr), 7);

    MethodInfo setMode;
    ASSERT_TRUE(findMethod(rec, "SetMode", setMode));
    ProbeMode m = ProbeMode::Done;
    // The argument takes its type from the method's own description, so it matches what SetMode
    // declares.
    Value arg{&m, setMode.args[0]};
    EXPECT_FALSE(setMode.invoke(setMode, &p, &arg));  // void: no result
    EXPECT_EQ(p.mode, ProbeMode::Done);

    Value t = findGlobal("Time");
    ASSERT_TRUE(t);
    Member scale;
    Boxed box;
    ASSERT_TRUE(findMember(t, "timeScale", scale, box));
    float half = 0.5f;
    EXPECT_TRUE(writeMember(scale, Value{&half, &typeOf<float>()}));
    // Read from the static itself, which proves that the write went through to the real variable
    // and not to a copy.
    EXPECT_FLOAT_EQ(Time::timeScale, 0.5f);
    EXPECT_FALSE(findGlobal("NoSuchGlobal"));
    EXPECT_EQ(componentTypeOf(p)->name, "Probe");
}

// Loads the content folder of the source tree in full. ADD_FAILURE lets the loop go on, so one run
// lists the errors of all files.
TEST(ShippedContent, EveryFileLoads) {
    // Earlier tests filled the cache from temporary folders under the same kind of relative paths,
    // so it is emptied before the folder is changed.
    clearContentCache();
    setContentDir(std::filesystem::path(MOTOSTUNT_SOURCE_DIR) / "content");
    // Real content uses the game's component types as well as the engine's; unregistered ones
    // would be reported as unknown.
    game::registerAllTypes();
    LogCapture logs;
    std::vector<ContentError> errors = checkAllContent();
    for (auto& e : errors) ADD_FAILURE() << e.text();
    // A sound that cannot be read only warns when a player's copy lacks it; ours has them all.
    for (const LogLine& l : logs.lines())
        if (l.text.find("; left out") != std::string::npos) ADD_FAILURE() << l.text;
    std::vector<ContentError> none;
    // An empty or misplaced content folder could pass the check with nothing to complain about, so
    // at least one scene must be listed.
    EXPECT_FALSE(contentSceneNames(none).empty());
}

}  // namespace
