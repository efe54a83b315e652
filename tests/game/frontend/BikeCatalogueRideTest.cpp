// Every bike of the garage catalogue ridden on the flat test track: it rides safely, and the
// speed, handling and acceleration bars the garage shows are the figures it actually rides to.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Device.h"
#include "engine/core/Time.h"
#include "tests/game/bike/BikeRig.h"
#include "tests/game/frontend/BikeFigures.h"

namespace {

using game::test::BikeFigures;
using game::test::measureBike;

// The catalogue as the garage scene authors it, with the gameplay scene's template of each index.
struct CatalogueBike {
    // templateFile has its "prefab:" prefix removed and is empty when the gameplay scene lists no
    // template at this index.
    std::string name, templateFile;
    int speed, handling, acceleration;
};

// Pairs garage bikes with gameplay templates by position in their lists. Parsing does not throw: a
// missing or malformed garage file ends as an empty list, which the test's minimum count then
// rejects.
std::vector<CatalogueBike> readCatalogue() {
    std::ifstream garage(MOTOSTUNT_SOURCE_DIR "/content/scenes/PlayerSelection.json");
    std::ifstream gameplay(MOTOSTUNT_SOURCE_DIR "/content/scenes/GamePlay.json");
    const auto g = nlohmann::json::parse(garage, nullptr, false);
    const auto p = nlohmann::json::parse(gameplay, nullptr, false);
    nlohmann::json players, templates;
    // Searches the whole tree for an object of the given type that carries the field, whatever its
    // depth. The walk does not stop at a match, so the last one wins; with no match the result is
    // null and its size is 0.
    auto find = [](const nlohmann::json& root, const char* type, const char* field) {
        nlohmann::json out;
        // A std::function, because a plain lambda cannot call itself by name.
        std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
            if (!o.is_object() && !o.is_array()) return;
            if (o.is_object() && o.value("type", "") == type && o.contains("fields") && o["fields"].contains(field))
                out = o["fields"][field];
            for (const auto& child : o) walk(child);
        };
        walk(root);
        return out;
    };
    players = find(g, "ZLT_PlayerSelection", "Players");
    templates = find(p, "ZLT_GameController", "allPlayers");
    std::vector<CatalogueBike> out;
    for (size_t i = 0; i < players.size(); ++i) {
        std::string file = i < templates.size() ? templates[i].get<std::string>() : "";
        if (file.rfind("prefab:", 0) == 0) file = file.substr(7);
        // A missing stat becomes 0 and so shows up as a mismatch against the measured figure.
        out.push_back({players[i].value("Name", ""), file, players[i].value("Speed", 0),
                       players[i].value("Handling", 0), players[i].value("Acceleration", 0)});
    }
    return out;
}

struct BikeCatalogueRideTest : ::testing::Test {
    BikeCatalogueRideTest() { engine::Device::overrideMemoryMB(4096); }
    // Device and time scale are process-wide, so they are put back for the tests that follow.
    ~BikeCatalogueRideTest() override {
        engine::Device::reset();
        engine::Time::timeScale = 1.0f;
    }
};

TEST_F(BikeCatalogueRideTest, EveryBikeRidesAndShowsTheStatsItRidesTo) {
    const std::vector<CatalogueBike> bikes = readCatalogue();
    ASSERT_GE(bikes.size(), 5u) << "the garage offers at least five bikes";
    std::set<int> speeds, handlings;
    for (const CatalogueBike& bike : bikes) {
        SCOPED_TRACE(bike.name + " (" + bike.templateFile + ")");
        ASSERT_FALSE(bike.templateFile.empty()) << "the gameplay scene has a template for every garage bike";
        BikeFigures f;
        std::string error;
        // A failed ASSERT ends the test at this bike, since there are no figures to compare; the
        // EXPECTs below let the remaining bikes be measured.
        ASSERT_TRUE(measureBike(bike.templateFile, f, error)) << error;
        EXPECT_TRUE(f.stayedUpright) << "full throttle and hard steering never flip it";
        EXPECT_NEAR(bike.speed, f.speedStat(), 4) << "top speed " << f.topSpeed << " km/h";
        EXPECT_NEAR(bike.handling, f.handlingStat(), 4) << "yaw rate " << f.yawRate << " deg/s";
        // The margin is in stat points: a bar of 100 means 5 s, and 4 points either way accepts
        // roughly 4.8 to 5.2 s.
        EXPECT_NEAR(bike.acceleration, f.accelerationStat(), 4) << "0-100 km/h in " << f.zeroToHundred << " s";
        speeds.insert(f.speedStat());
        handlings.insert(f.handlingStat());
    }
    // Equal rounded top speeds count once, so among five bikes a single tie is tolerated.
    EXPECT_GE(speeds.size(), 4u) << "the bikes ride differently, not just in colour";
}

}  // namespace
