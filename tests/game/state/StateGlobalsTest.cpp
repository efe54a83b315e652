/*
 * Checks that the game's state can be read, changed and operated by name through the engine's
 * reflection. `resolve` walks a dotted reference to a typed pointer and `call` runs an operation
 * on a global; the tests compare the results with the real C++ objects and the save file. The
 * fixture registers the globals before each test that looks them up, and the save record is
 * reached through whatever instance is current.
 */
#include "game/state/StateGlobals.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/core/Reflect.h"
#include "game/state/GameManager.h"
#include "game/state/SaveData.h"
#include "game/state/Scenes.h"
#include "game/state/ZLT_SaveLoad.h"
#include "tests/support/TempDataDir.h"

using namespace engine;
using game::GameManager;
using game::SaveData;

namespace {

// Follows a dotted reference the way a scenario names it: global, then fields and list indices.
Value resolve(const std::string& ref) {
    // "SaveData.players.1.Locked" goes from the global to its list, to element 1 and to that
    // element's field. An unknown name or an index past the end gives an empty value.
    std::istringstream parts(ref);
    std::string part;
    std::getline(parts, part, '.');
    Value v = findGlobal(part);
    while (v && std::getline(parts, part, '.')) {
        if (v.type->kind == Kind::List) {
            // `stoul` throws when the part is not a number, so a list in a reference has to be
            // followed by an index.
            size_t i = std::stoul(part);
            if (i >= v.type->listSize(v.ptr)) return {};
            v = Value{v.type->listAt(v.ptr, i), v.type->element};
            continue;
        }
        Member m;
        Boxed box;
        if (!findMember(v, part, m, box)) return {};
        v = m.value;
    }
    return v;
}

Boxed call(const std::string& global, const std::string& op, int arg = 0) {
    MethodInfo m;
    // EXPECT is used because a GoogleTest ASSERT cannot stand in a function that returns a value.
    // The int argument is handed over even to operations such as `SaveProgress` that take none.
    EXPECT_TRUE(findMethod(findGlobal(global), op, m)) << global << "." << op;
    Boxed a(typeOf<int>());
    *static_cast<int*>(a.value().ptr) = arg;
    Value args[1] = {a.value()};
    return m.invoke(m, findGlobal(global).ptr, args);
}

struct StateGlobalsTest : ::testing::Test {
    testsupport::TempDataDir dir;
    void SetUp() override { game::registerStateGlobals(); }
};

TEST_F(StateGlobalsTest, GameManagerFieldsAndOperationsByName) {
    Value level = resolve("GameManager.CurrentLevel");
    ASSERT_TRUE(level);
    EXPECT_EQ(level.type->getInt(level.ptr), 1);
    level.type->setInt(level.ptr, 6);
    EXPECT_EQ(GameManager::Instance().CurrentLevel, 6);

    for (const char* field :
         {"Initialized", "CurrentPlayer", "LastSelected", "GameStatus", "Objectives", "gameComplete"})
        EXPECT_TRUE(resolve(std::string("GameManager.") + field)) << field;
    std::vector<std::string> ops;
    for (const MethodInfo& m : methodsOf(findGlobal("GameManager"))) ops.push_back(m.name);
    // The list is compared whole and in order, so adding or moving an operation has to be repeated
    // here.
    EXPECT_EQ(ops, (std::vector<std::string>{"TaskComplete", "GameLoose", "PauseTimer", "ResumeTimer"}));

    call("GameManager", "GameLoose", 0);
    EXPECT_EQ(GameManager::Instance().GameStatus, "Loose");
    EXPECT_EQ(*static_cast<std::string*>(resolve("GameManager.GameStatus").ptr), "Loose");
}

TEST_F(StateGlobalsTest, SaveDataIsReachedThroughTheCurrentInstance) {
    EXPECT_FALSE(findGlobal("SaveData")) << "no record loaded yet";
    SaveData::Instance = std::make_unique<SaveData>();
    SaveData::Instance->players = {{"Sport", false}, {"Dirt", true}};
    SaveData::Instance->Coins = 300;
    Value coins = resolve("SaveData.Coins");
    ASSERT_TRUE(coins);
    EXPECT_EQ(coins.type->getInt(coins.ptr), 300);
    Value locked = resolve("SaveData.players.1.Locked");
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked.type->getInt(locked.ptr), 1);
    EXPECT_FALSE(resolve("SaveData.players.2.Locked"));
    Value volume = resolve("SaveData.volume");
    EXPECT_FLOAT_EQ(static_cast<float>(volume.type->getFloat(volume.ptr)), 0.4f);

    // A replaced record is the one reached next time.
    SaveData::Instance = std::make_unique<SaveData>();
    // Resolved again because the old value points into the record that was just destroyed.
    coins = resolve("SaveData.Coins");
    EXPECT_EQ(coins.type->getInt(coins.ptr), 0);
}

TEST_F(StateGlobalsTest, SaveLoadOperationsCanBeCalled) {
    SaveData::Instance = std::make_unique<SaveData>();
    SaveData::Instance->Coins = 75;
    call("ZLT_SaveLoad", "SaveProgress");
    // The comma in the searched text keeps 75 from also matching a number such as 750.
    EXPECT_NE(dir.get("SavedGame.json").find("\"Coins\": 75,"), std::string::npos);
    call("ZLT_SaveLoad", "DeleteProgress");
    EXPECT_FALSE(std::filesystem::exists(dir.file("SavedGame.json")));
}

TEST(ScenesReflectTest, EnumerationIsKnownByMemberNames) {
    const TypeInfo& t = typeOf<game::Scenes>();
    ASSERT_EQ(t.kind, Kind::Enum);
    int64_t v = -1;
    EXPECT_TRUE(t.enumInfo->valueOf("PlayerSelection", v));
    EXPECT_EQ(v, 3);
    EXPECT_EQ(*t.enumInfo->nameOf(4), "GamePlay");
}

}  // namespace
