// Skid marks: when a tyre lays them, how copies join into a trail, how they fade and retire, and
// the ring that keeps a long slide from allocating or piling up marks.
#include "game/bike/BikeSkid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/ContentLoader.h"
#include "engine/core/Log.h"
#include "game/bike/SkidMarksDestr.h"
#include "tests/game/bike/BikeRig.h"

namespace game::test {
namespace {

struct BikeSkidTest : ::testing::Test {
    BikeRig rig;
    BikeSkid* skid = nullptr;

    BikeSkidTest() {
        rig.spawn();
        engine::registerRenderComponents();
        game::registerBikeTypes();
        std::vector<engine::ContentError> errors;
        engine::PrefabRef decal = engine::loadPrefabRef("prefabs/effects/skid_mark.json", errors);
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].text());
        skid = &rig.bike->addComponent<BikeSkid>();
        skid->skidMarkDecal = decal;
        rig.ride(1.0f);             // settle on the wheels
        rig.bc->setEnabled(false);  // the test sets what the drive model would
    }
    // Front brake in full at `kmh` while the body rolls forward at that speed.
    void brake(float kmh, float torqueShare = 1.0f) {
        rig.bc->bikeSpeed = kmh;
        rig.front->brakeTorque = rig.bc->frontBrakePower * torqueShare;
    }
    // Physics steps with the body rolling forward at the speed the controller reports.
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            const float kmh = rig.bc->bikeSpeed;
            if (std::isfinite(kmh)) rig.body->setVelocity(Vec3(0, 0, kmh / 3.6f));
            rig.app.frame(engine::Time::fixedDeltaTime);
        }
    }
    int copies() const { return skid->copiesOnGround(); }
    engine::SceneObject* newestCopy() {
        engine::SceneObject* newest = nullptr;
        for (engine::SceneObject* r : rig.app.scene().roots())
            if (r->name == "SkidMark(Clone)" && r->getComponent<SkidMarksDestr>()->onGround() &&
                (!newest || r->transform().position().z > newest->transform().position().z))
                newest = r;
        return newest;
    }
};

TEST_F(BikeSkidTest, MarksNeedSpeedAFullBrakeOrASlideAndTheGround) {
    struct Case {
        const char* what;
        float kmh, torqueShare, rearStiffness;
        bool lays;
    };
    const Case cases[] = {
        {"walking pace", 1.0f, 1.0f, 1.0f, false},
        {"just faster", 1.1f, 1.0f, 1.0f, true},
        {"brake just short of full", 30.0f, 0.999f, 1.0f, false},
        {"rear sliding sideways", 30.0f, 0.0f, 0.4f, true},
        {"rear with grip", 30.0f, 0.0f, 0.5f, false},
        {"NaN speed", std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        const size_t before = skid->copiesMade();
        rig.rear->sidewaysFriction.stiffness = c.rearStiffness;
        brake(c.kmh, c.torqueShare);
        steps(3);  // the first mark only records where it is
        EXPECT_EQ(skid->copiesMade() > before, c.lays) << c.what;
        brake(0, 0);
        rig.rear->sidewaysFriction.stiffness = 1.0f;
        steps(200);  // every copy retires
    }
}

TEST_F(BikeSkidTest, AWheelInTheAirLaysNothing) {
    rig.app.scene().destroy(*rig.app.find("Floor"));
    steps(10);
    ASSERT_FALSE(rig.front->isGrounded());
    brake(30);
    steps(10);
    EXPECT_EQ(skid->copiesMade(), 0u);
}

TEST_F(BikeSkidTest, CopiesPointBackAtThePreviousMarkAndReachIt) {
    brake(30);
    steps(1);
    EXPECT_EQ(skid->copiesMade(), 0u) << "the first mark records its place only";
    const Vec3 first = skid->lastMark();
    EXPECT_NEAR(first.y, BikeSkid::kLift, 1e-3f) << "just above the floor, clear of its depth";
    brake(36);  // 10 m/s: the next marks lie 20 cm apart
    steps(3);   // the wheel reports where it touched in the step before
    ASSERT_GE(skid->copiesMade(), 1u);
    const engine::SceneObject* copy = newestCopy();
    ASSERT_NE(copy, nullptr);
    const Vec3 back = copy->transform().forward();
    EXPECT_NEAR(back.z, -1.0f, 1e-3f) << "pointing back along the trail";
    EXPECT_NEAR(copy->transform().position().y, first.y, 1e-3f);
    EXPECT_NEAR(copy->transform().localScale().z, 0.2f, 0.02f) << "stretched to the mark before it";
    EXPECT_FLOAT_EQ(skid->copyScale().x, BikeSkid::kFrontScale);

    rig.front->brakeTorque = 0;
    rig.bc->bikeSpeed = 30;
    rig.rear->sidewaysFriction.stiffness = 0.3f;
    steps(2);
    EXPECT_FLOAT_EQ(skid->copyScale().x, 1.0f) << "the template keeps the last mark's scale";
}

TEST_F(BikeSkidTest, EachCopyFadesOnItsOwnAndRetiresAfterItsLifetime) {
    brake(30);
    steps(3);
    rig.front->brakeTorque = 0;
    ASSERT_GE(skid->copiesMade(), 1u);
    engine::SceneObject* copy = newestCopy();
    auto* fade = copy->getComponent<SkidMarksDestr>();
    const float start = fade->material()->material.color.a;
    rig.app.runFrames(10, 1.0 / 60.0);
    EXPECT_NEAR(fade->material()->material.color.a, start - 10 * fade->alphaFade, 1e-5f);
    rig.app.runFrames(190, 1.0 / 60.0);  // 3.3 s in all
    EXPECT_FALSE(fade->onGround()) << "back in the bike's ring";
    EXPECT_FALSE(fade->material()->enabled()) << "and no longer drawn";
    EXPECT_EQ(copies(), 0);
}

TEST_F(BikeSkidTest, ALongSlideReusesTheRingAndCreatesNoObjects) {
    skid->maxSkidMarks = 40;
    brake(40);
    rig.front->brakeTorque = 0;  // a rear slide: the bike keeps its speed
    rig.rear->sidewaysFriction.stiffness = 0.3f;
    auto slide = [&](int n) { steps(n); };
    slide(60);
    EXPECT_EQ(skid->copiesMade(), 40u);
    const size_t objects = engine::Object::liveCount();
    slide(1500);  // half a minute of sliding
    EXPECT_EQ(engine::Object::liveCount(), objects);
    EXPECT_EQ(copies(), 40);
    const engine::SceneObject* newest = newestCopy();
    ASSERT_NE(newest, nullptr);
    EXPECT_NEAR(newest->transform().position().z, rig.rear->transform().position().z, 0.5f)
        << "the trail follows the bike";
}

TEST_F(BikeSkidTest, NoTemplateWarnsAndLaysNothing) {
    engine::LogCapture logs;
    auto& bare = rig.bike->addComponent<BikeSkid>();
    brake(30);
    steps(5);
    EXPECT_TRUE(logs.contains("BikeSkid on /rigid_bike: no skid-mark template (skidMarkDecal); no marks are laid"));
    EXPECT_EQ(bare.copiesMade(), 0u);
}

}  // namespace
}  // namespace game::test
