// The four stunt ramp templates tell their kind by shape: the same icon on the slope and on both
// signs, a different icon for every kind, and nothing of it in the way of a ride.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Assets.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefab.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderComponents.h"
#include "game/Game.h"

namespace {

// The shapes an icon is drawn with, in order: equal lists draw the same picture.
std::string iconShapes(const engine::SceneObject& icon) {
    // Only mesh keys and their order are compared, so position, scale and colour make no
    // difference here. The semicolon keeps neighbouring keys apart: "ab" and "c" would otherwise
    // read the same as "a" and "bc".
    std::vector<engine::MeshFilter*> meshes;
    icon.getComponentsInChildren<engine::MeshFilter>(meshes, true);
    std::string shapes;
    for (const engine::MeshFilter* m : meshes) shapes += m->meshKey() + ";";
    return shapes;
}

TEST(StuntRampTemplatesTest, EveryKindShowsItsOwnIconAndAddsNothingToRideInto) {
    // The component types have to be registered before a template is loaded, so that the names in
    // its JSON can be resolved. Clearing the cache keeps content loaded by an earlier test in the
    // same process from being used.
    engine::registerPhysicsComponents();
    engine::registerRenderComponents();
    game::registerGameTypes();
    engine::clearContentCache();
    engine::setContentDir(std::filesystem::path(MOTOSTUNT_SOURCE_DIR) / "content");
    engine::App app;
    app.addSystem<engine::PhysicsSystem>();

    // Lives outside the loop so that each kind is compared with all the kinds before it.
    std::set<std::string> icons;
    for (const char* kind : {"boost", "flip", "spin", "slowmo"}) {
        const std::string file = std::string("prefabs/level_objects/stunt_ramp_") + kind + ".json";
        engine::PrefabRef ramp = engine::PrefabRef::load(file);
        ASSERT_TRUE(ramp.valid()) << file;
        engine::SceneObject* root = ramp.instantiate(engine::Vec3(0), engine::Quat(1, 0, 0, 0));
        ASSERT_NE(root, nullptr) << file;

        std::vector<engine::Collider*> colliders;
        root->getComponentsInChildren<engine::Collider>(colliders, true);
        std::vector<std::string> owners;
        for (const engine::Collider* c : colliders) owners.push_back(c->object().name);
        // Sorting makes the comparison independent of hierarchy order, while a list, unlike a set,
        // still exposes a second collider on an object of the same name.
        std::sort(owners.begin(), owners.end());
        EXPECT_EQ(owners, (std::vector<std::string>{"Kicker", "Slope"})) << file << ": only the slope and the trigger";

        const engine::Transform* marking = root->transform().find("Marking");
        const engine::Transform* left = root->transform().find("SignL/Icon");
        const engine::Transform* right = root->transform().find("SignR/Icon");
        // The three pointers are dereferenced below, so a missing node must end the test here.
        ASSERT_TRUE(marking && left && right) << file;
        const std::string shapes = iconShapes(marking->object());
        // Without this check three icons with no meshes would count as equal and pass.
        EXPECT_FALSE(shapes.empty()) << file;
        EXPECT_EQ(iconShapes(left->object()), shapes) << file << ": the signs show the slope's icon";
        EXPECT_EQ(iconShapes(right->object()), shapes) << file;
        // insert reports false in second when the same shapes were already stored by an earlier
        // kind.
        EXPECT_TRUE(icons.insert(shapes).second) << file << ": its icon is another kind's";
    }
}

}  // namespace
