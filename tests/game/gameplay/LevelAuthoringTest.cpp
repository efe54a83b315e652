// What the loader and `motostunt inspect` say about a level an author got wrong: each row breaks
// one thing in a small, otherwise sound gameplay scene and names the error it must give (the
// field's location, the object and the words). A broken scene does not start at all.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/App.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Scene.h"
#include "engine/scenario/Inspect.h"
#include "game/Game.h"
#include "tests/support/TempContentDir.h"

namespace {

using nlohmann::json;

// A controller with one level of two objectives (a checkpoint, then the finish), a bike template
// and a chase camera; the props of the rows go under the level's root.
json soundScene() {
    // The rows and helpers rely on positions in this text. Among the objects, 0 is the camera, 1
    // the level, 2 the canvas and 3 the controller; among the level's children, 0 is the spawn
    // point and 1 and 2 are the gates. In each gate the collider is component 0 and the checkPoint
    // component 1. Inserting anything before these shifts the locations that the rows expect.
    return json::parse(R"({"objects": [
      {"name": "BikeCamera", "components": [{"type": "camSwitcher"}]},
      {"name": "Level1", "active": false, "children": [
        {"name": "SpawnPoint"},
        {"name": "Finish1", "components": [
          {"type": "BoxCollider", "fields": {"isTrigger": true}}, {"type": "checkPoint"}]},
        {"name": "Finish2", "components": [
          {"type": "BoxCollider", "fields": {"isTrigger": true}}, {"type": "checkPoint", "fields": {"finishPoint": true}}]}
      ]},
      {"name": "Canvas", "children": [{"name": "Panel", "children": [{"name": "Msg1"}, {"name": "Msg2"}]}]},
      {"name": "ZLT_GameController", "tag": "GameController", "components": [
        {"type": "ZLT_GameController", "fields": {
          "PlayableLevels": 1, "allPlayers": ["prefab:prefabs/bike.json"], "bikeCamera": "/BikeCamera",
          "Levels": [{"LevelObject": "/Level1", "playerSpawnPoint": "/Level1/SpawnPoint",
                      "Objectives": [{"FinishPoint": "/Level1/Finish1", "Instruction": "go"},
                                     {"FinishPoint": "/Level1/Finish2", "Instruction": "finish"}]}]}}]}
    ]})");
}

// Gives the level's record in the controller's fields, by reference, so a row's assignment changes
// the scene itself. It is the list entry, not the object tree.
json& level(json& scene) { return scene["objects"][3]["components"][0]["fields"]["Levels"][0]; }
// Despite the name this is the array of the root's children, so [1] and [2] are the two gates and
// push_back adds a child to the level.
json& levelRoot(json& scene) { return scene["objects"][1]["children"]; }
// The level has three children, so the first prop added becomes number 3, which is why those rows
// expect "/objects/1/children/3".
void addProp(json& scene, const char* text) { levelRoot(scene).push_back(json::parse(text)); }

// One fault and the error it must give. object has to match the error's object path exactly, while
// words need only occur somewhere in the message.
struct Row {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything; all they need
    // must come from the scene passed in.
    void (*breakIt)(json&);
    const char* location;  // JSON pointer the error names ("" when any)
    const char* object;
    const char* words;
};

// Locations describe the scene after the change. The row without a trigger erases component 0, the
// collider, so the checkPoint moves up from 1 to 0 and the error is expected there. A field that
// is missing or null is still named by its own path.
const Row kRows[] = {
    {"a level without its root", [](json& s) { level(s)["LevelObject"] = nullptr; },
     "/objects/3/components/0/fields/Levels/0/LevelObject", "/ZLT_GameController", "level 1 has no root object"},
    {"two levels on one root",
     [](json& s) {
         // The second record is a full copy of the first, so both name the same root. The error
         // belongs to the later one, index 1, and its words point back to level 1.
         auto& f = s["objects"][3]["components"][0]["fields"];
         f["Levels"].push_back(f["Levels"][0]);
     },
     "/objects/3/components/0/fields/Levels/1/LevelObject", "/ZLT_GameController", "is also level 1's root"},
    {"a root that holds the controller", [](json& s) { level(s)["LevelObject"] = "/ZLT_GameController"; },
     "/objects/3/components/0/fields/Levels/0/LevelObject", "/ZLT_GameController", "holds the controller itself"},
    {"the root as a gate", [](json& s) { level(s)["Objectives"][0]["FinishPoint"] = "/Level1"; },
     "/objects/3/components/0/fields/Levels/0/Objectives/0/FinishPoint", "/ZLT_GameController",
     "would switch the level off"},
    {"a level without a spawn point", [](json& s) { level(s)["playerSpawnPoint"] = nullptr; },
     "/objects/3/components/0/fields/Levels/0/playerSpawnPoint", "/ZLT_GameController", "no spawn point"},
    {"a reference to nothing", [](json& s) { level(s)["Objectives"][1]["FinishPoint"] = "/Level1/Finish9"; },
     "/objects/3/components/0/fields/Levels/0/Objectives/1/FinishPoint", "/ZLT_GameController", "Finish9"},
    {"a gap in the chain", [](json& s) { level(s)["Objectives"][0]["FinishPoint"] = nullptr; },
     "/objects/3/components/0/fields/Levels/0/Objectives/0/FinishPoint", "/ZLT_GameController",
     "objective 1 of level 1 has no finish point"},
    {"a gate no objective counts",
     [](json& s) {
         // This gate is complete in itself, with trigger and checkPoint; its only fault is that no
         // objective refers to it. There is no entry to blame, so the error names the whole
         // Objectives list.
         levelRoot(s).push_back(json::parse(R"({"name": "Extra", "components": [
             {"type": "BoxCollider", "fields": {"isTrigger": true}}, {"type": "checkPoint"}]})"));
     },
     "/objects/3/components/0/fields/Levels/0/Objectives", "/ZLT_GameController",
     "/Level1 has 2 objectives, and /Level1/Extra is none of their finish points"},
    {"an objective count above the gates",
     [](json& s) { level(s)["Objectives"].push_back({{"FinishPoint", "/Level1/SpawnPoint"}, {"Instruction", "x"}}); },
     "/objects/3/components/0/fields/Levels/0/Objectives/2/FinishPoint", "/ZLT_GameController",
     "/Level1/SpawnPoint has no checkPoint"},
    {"the same gate twice",
     [](json& s) { level(s)["Objectives"][1]["FinishPoint"] = "/Level1/Finish1"; },
     "/objects/3/components/0/fields/Levels/0/Objectives/1/FinishPoint", "/ZLT_GameController",
     "also objective 1's finish point"},
    {"a last gate that is no finish",
     [](json& s) { levelRoot(s)[2]["components"][1]["fields"]["finishPoint"] = false; },
     "/objects/3/components/0/fields/Levels/0/Objectives/1/FinishPoint", "/ZLT_GameController",
     "the last objective, is not a finish point"},
    {"a finish before the last objective",
     [](json& s) { levelRoot(s)[1]["components"][1]["fields"] = {{"finishPoint", true}}; },
     "/objects/3/components/0/fields/Levels/0/Objectives/0/FinishPoint", "/ZLT_GameController",
     "a finish point before the last objective"},
    {"a gate without a trigger", [](json& s) { levelRoot(s)[1]["components"].erase(0); }, "/objects/1/children/1/components/0",
     "/Level1/Finish1", "needs a trigger collider"},
    {"a timed level without time", [](json& s) { level(s)["isTimeBased"] = true; },
     "/objects/3/components/0/fields/Levels/0/Seconds", "/ZLT_GameController", "lost at once"},
    {"fewer levels than playable", [](json& s) { s["objects"][3]["components"][0]["fields"]["PlayableLevels"] = 2; },
     "/objects/3/components/0/fields/Levels", "/ZLT_GameController", "1 level records for 2 playable levels"},
    {"a timed sound without its source",
     [](json& s) {
         // The clip is given and its file exists, so the lack of an AudioSource is the fault this
         // row is about. The error is put on the component, as no single field is wrong.
         addProp(s, R"({"name": "Horn", "components": [
             {"type": "SoundPlayTime", "fields": {"sound01": "asset:sounds/beep.wav"}}]})");
     },
     "/objects/1/children/3/components/0", "/Level1/Horn", "needs an AudioSource"},
    {"a timed sound without a clip",
     [](json& s) {
         // The AudioSource comes first, which makes the SoundPlayTime component 1. The expected
         // location names sound01 although the text does not contain that field.
         addProp(s, R"({"name": "Horn", "components": [{"type": "AudioSource"}, {"type": "SoundPlayTime"}]})");
     },
     "/objects/1/children/3/components/1/fields/sound01", "/Level1/Horn", "no clip"},
    {"an appearing block without the block",
     [](json& s) { addProp(s, R"({"name": "Blink", "components": [{"type": "activeObject"}]})"); },
     "/objects/1/children/3/components/0", "/Level1/Blink", "needs a child"},
    {"a tutorial without messages",
     [](json& s) { addProp(s, R"({"name": "Tutorial", "components": [{"type": "GameTutorial"}]})"); },
     "/objects/1/children/3/components/0/fields/Instruction", "/Level1/Tutorial", "at least one message"},
    {"a tutorial step past the last message",
     [](json& s) {
         // There is one message and the step asks for number 2. The tutorial itself is sound, so
         // the error has to fall on the count field of component 1, the step.
         addProp(s, R"({"name": "Tutorial", "components": [
             {"type": "GameTutorial", "fields": {"Instruction": ["/Canvas/Panel/Msg1"], "MsgPanel": "/Canvas/Panel"}},
             {"type": "TutorialStep", "fields": {"tutorial": "/Level1/Tutorial", "count": 2}}]})");
     },
     "/objects/1/children/3/components/1/fields/count", "/Level1/Tutorial", "step 2 never comes"},
};

// Each row runs as a test of its own, with a new content directory and a new scene, so no fault
// carries over to the next row.
class LevelAuthoringTest : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        // The builder finds components by type name, so the types must be known before a scene is
        // built. It is done for each test because a single row can also be run alone.
        game::registerAllTypes();
        // The controller's allPlayers refers to this template in every row. Without it each scene
        // would have a second fault besides the one under test.
        content.put("prefabs/bike.json", R"({"root": {"name": "Bike"}})");
        content.put("sounds/beep.wav", "");  // unreadable: only a warning, the field is left empty
    }
    testsupport::TempContentDir content;
};

TEST_P(LevelAuthoringTest, NamesTheObjectAndTheField) {
    const Row& row = GetParam();
    // A new copy each time, since breakIt changes it in place.
    json scene = soundScene();
    row.breakIt(scene);
    engine::Scene built("GamePlay", 0);
    std::vector<engine::ContentError> errors;
    EXPECT_FALSE(engine::buildSceneJson(scene, "scenes/GamePlay.json", built, errors));
    bool found = false;
    // One fault can give several errors, so it is enough that one of them fits. File, object,
    // location and words must all fit the same error, though, not be spread over several.
    for (const auto& e : errors)
        found |= e.file == "scenes/GamePlay.json" && (!*row.location || e.location == row.location) &&
                 e.objectPath == row.object && e.message.find(row.words) != std::string::npos;
    // Listed in the failure message, so a row that no longer fits shows at once what was reported
    // instead.
    std::string all;
    for (const auto& e : errors) all += e.text() + "\n";
    EXPECT_TRUE(found) << row.what << ":\n" << all;
    // This scene was built outside an App, so the test has to take it down itself.
    built.destroyAll();
}

// Makes a test name out of the description by dropping spaces and raising the first letter of each
// word: "two levels on one root" becomes TwoLevelsOnOneRoot. GoogleTest wants unique names made of
// letters, digits and underscores, so a description may hold only those and spaces, and no two may
// come out alike.
INSTANTIATE_TEST_SUITE_P(Rows, LevelAuthoringTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             std::string name;
                             bool up = true;
                             for (const char* c = info.param.what; *c; ++c) {
                                 if (*c == ' ') {
                                     up = true;
                                     continue;
                                 }
                                 // The cast is needed because toupper returns an int, which would
                                 // make the two branches an int and append the wrong type of
                                 // value.
                                 name += up ? static_cast<char>(std::toupper(*c)) : *c;
                                 up = false;
                             }
                             return name;
                         });

TEST(LevelAuthoring, TheSoundSceneLoadsAndABrokenOneNeverStarts) {
    // This test does not use the fixture, so it registers the types and supplies the bike template
    // itself. The sound scene plays no clip and needs no sound file.
    game::registerAllTypes();
    testsupport::TempContentDir content;
    content.put("prefabs/bike.json", R"({"root": {"name": "Bike"}})");
    std::vector<engine::ContentError> errors;
    {
        engine::Scene built("GamePlay", 0);
        EXPECT_TRUE(engine::buildSceneJson(soundScene(), "scenes/GamePlay.json", built, errors));
        // The directly built scene is gone before the app below loads its own "GamePlay".
        built.destroyAll();
    }
    // Reports every error as a failure of its own, so a fault in the base scene that all the rows
    // start from is seen here by its text.
    for (const auto& e : errors) ADD_FAILURE() << e.text();

    json broken = soundScene();
    // The same fault as the row "a gap in the chain", this time taken through the files and the
    // app instead of the builder alone.
    level(broken)["Objectives"][0]["FinishPoint"] = nullptr;
    // The index is what makes the scene known by name; registration reads it from here.
    content.put("scenes/index.json", R"({"scenes": ["GamePlay"]})");
    content.put("scenes/GamePlay.json", broken.dump());
    engine::App app;
    // Registration has to succeed although the scene is broken: the fault comes out when the scene
    // is loaded, not when it is listed.
    ASSERT_TRUE(engine::registerContentScenes(app, errors));
    app.loadScene("GamePlay");
    // loadScene() only asks for the change; the frame carries it out. Level1 has no fault of its
    // own, so its absence shows that the scene is refused as a whole and not just the controller.
    app.frame(0.02);
    EXPECT_EQ(app.scene().find("ZLT_GameController"), nullptr) << "nothing of it starts";
    EXPECT_EQ(app.scene().find("Level1"), nullptr);

    std::ostringstream out, err;
    // The command gives 1 for a scene with errors and writes them to the error stream, the only
    // one read here.
    EXPECT_EQ(engine::inspectContentScene("GamePlay", out, err), 1);
    // The full line is compared once here, in the order file, JSON pointer, object path, field
    // path with dots, message. The rows above check these parts separately and would not notice a
    // change in how they are put together.
    EXPECT_NE(err.str().find("scenes/GamePlay.json:/objects/3/components/0/fields/Levels/0/Objectives/0/FinishPoint: "
                             "/ZLT_GameController: Levels.0.Objectives.0.FinishPoint: objective 1 of level 1 has no "
                             "finish point: the chain stops there"),
              std::string::npos)
        << err.str();
}

}  // namespace
