// The same scenario gives the same result on the same build: the bike sandbox ride, run twice in
// one process, ends in the same pose to the last bit. A difference means state leaked from the
// first run (a static, a cache, an unseeded random source) or the step depends on something else.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "app/Startup.h"
#include "engine/core/App.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/RigidBody.h"
#include "engine/scenario/ScenarioRunner.h"
#include "game/SceneNames.h"

namespace {

// Position, rotation and both velocities of the bike's body, as raw bits.
std::vector<uint32_t> finalPose(const std::filesystem::path& file) {
    std::vector<uint32_t> bits;
    engine::ScenarioRunOptions options;
    options.setupApp = [](engine::App& app) { app::setupApp(app, true); };
    options.atEnd = [&bits](engine::App& app) {
        engine::SceneObject* bike = app.find(game::names::kRigidBike);
        ASSERT_TRUE(bike);
        const auto* body = bike->getComponent<engine::RigidBody>();
        ASSERT_TRUE(body);
        const engine::Vec3 p = bike->transform().position();
        const engine::Quat q = bike->transform().rotation();
        const engine::Vec3 v = body->velocity(), w = body->angularVelocity();
        for (float f : {p.x, p.y, p.z, q.w, q.x, q.y, q.z, v.x, v.y, v.z, w.x, w.y, w.z})
            bits.push_back(std::bit_cast<uint32_t>(f));
    };
    nlohmann::json report;
    EXPECT_EQ(engine::runScenarioFile(file, options, report), engine::ScenarioStatus::Passed) << report.dump(2);
    return bits;
}

TEST(Determinism, BikeSandboxRideEndsBitForBitTheSameTwiceInOneProcess) {
    app::registerEverything();
    const auto file = std::filesystem::path(MOTOSTUNT_SOURCE_DIR) / "tests/scenarios/bike_sandbox_ride.json";
    const std::vector<uint32_t> first = finalPose(file);
    const std::vector<uint32_t> second = finalPose(file);
    ASSERT_EQ(first.size(), 13u);
    EXPECT_EQ(first, second);
}

}  // namespace
