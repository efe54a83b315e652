/*
 * Checks the easing curves and then rotation tweens, by running an App in frames of fixed length
 * and reading the target's orientation. A tween is created with rotateBy, localRotateBy or
 * rotateTo, shaped through chained setters, and moved by later frames or by manualUpdate. The
 * default update mode is shared by all tweens and read at creation, so it has to be set before the
 * tween is made. Time's scale and fixed step are global as well.
 */
#include "engine/tween/Tween.h"

#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/core/Time.h"
#include "engine/tween/TweenSystem.h"

using namespace engine;
using tween::Ease;
using tween::RotateMode;
using tween::UpdateMode;

namespace {

// Ten frames make one second, so a tween of 1 s is at half time after five.
constexpr double kFrame = 0.1;  // (s)

// The yaw is worked out from the quaternion, so whole turns are lost; tests that pass through a
// wrap compare orientations with off() instead.
float yawOf(const Transform& t) { return math::toEuler(t.rotation()).y; }

// Angle between two orientations, for comparisons that must not care about Euler wrap-around.
float off(const Quat& a, const Quat& b) { return math::angleBetween(a, b); }

struct TweenTest : ::testing::Test {
    App app;
    SceneObject* bike = nullptr;
    void SetUp() override {
        app.addSystem<TweenSystem>();
        // Global, so it is set for each test: a frame of 0.1 s then holds five fixed steps.
        Time::fixedDeltaTime = 0.02f;
        bike = &app.scene().createObject("rigid_bike");
        // A start other than 0 tells a relative turn from an absolute one: 90 degrees more ends at
        // 120, not at 90.
        bike->transform().setEulerAngles({0, 30, 0});
    }
    Transform& t() { return bike->transform(); }
};

TEST(TweenEase, CurvesKeepTheirEndsAndShape) {
    // Runs over the enum's values from 0 to InOutExpo; a curve added after InOutExpo would not be
    // covered.
    for (int i = 0; i <= static_cast<int>(Ease::InOutExpo); ++i) {
        const auto e = static_cast<Ease>(i);
        EXPECT_FLOAT_EQ(tween::evaluate(e, 0.0f), 0.0f) << tween::easeName(e);
        EXPECT_FLOAT_EQ(tween::evaluate(e, 1.0f), 1.0f) << tween::easeName(e);
        EXPECT_EQ(tween::easeFromName(tween::easeName(e)), e);
    }
    // Worked by hand: out quad at 0.2 is 1 - 0.8 x 0.8 = 0.36, and in-out quad at 0.75 is 1 - 2 x
    // 0.25 x 0.25 = 0.875.
    struct Case {
        Ease e;
        float t, v;
    };
    for (Case c : {Case{Ease::Linear, 0.5f, 0.5f}, Case{Ease::OutQuad, 0.5f, 0.75f}, Case{Ease::OutQuad, 0.2f, 0.36f},
                   Case{Ease::InQuad, 0.5f, 0.25f}, Case{Ease::InOutQuad, 0.25f, 0.125f},
                   Case{Ease::InOutQuad, 0.75f, 0.875f}, Case{Ease::OutCubic, 0.5f, 0.875f}})
        EXPECT_NEAR(tween::evaluate(c.e, c.t), c.v, 1e-6f) << tween::easeName(c.e) << " " << c.t;
    // Tests below that set no ease rely on this for their half-time values.
    EXPECT_EQ(tween::defaultEase(), Ease::OutQuad);
}

TEST_F(TweenTest, RelativeRotationCompletesOnceWithOutQuad) {
    int completed = 0;
    tween::Tween tw = tween::rotateBy(t(), {0, 90, 0}, 1.0f).onComplete([&] { ++completed; });
    app.runFrames(5, kFrame);
    EXPECT_NEAR(yawOf(t()), 30 + 90 * 0.75f, 1e-3f);  // out quad at half time
    EXPECT_TRUE(tw.active());
    // Nine of ten frames are done, so the callback must still be outstanding.
    app.runFrames(4, kFrame);
    EXPECT_EQ(completed, 0);
    app.runFrames(1, kFrame);
    EXPECT_EQ(completed, 1);
    EXPECT_NEAR(yawOf(t()), 120.0f, 1e-3f);
    EXPECT_FALSE(tw.active());
    app.runFrames(5, kFrame);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(tween::activeCount(), 0);
}

TEST_F(TweenTest, FastModeTakesTheShortestArc) {
    struct Case {
        Vec3 by;
        RotateMode mode;
        float halfYaw;
    };  // yaw at half time, linear ease
    const Case cases[] = {
        {{0, 90, 0}, RotateMode::Fast, 75},
        {{0, 270, 0}, RotateMode::Fast, 30 - 45},  // the short way is 90 degrees to the left
        {{0, 360, 0}, RotateMode::Fast, 30},       // a full turn in fast mode ends where it began
        {{0, 360, 0}, RotateMode::FastBeyond360, 30 + 180},
        {{0, 270, 0}, RotateMode::FastBeyond360, 30 + 135},
    };
    for (const Case& c : cases) {
        // The case before left the bike turned, and the expected yaws count from 30.
        t().setEulerAngles({0, 30, 0});
        const Quat start = t().rotation();
        tween::rotateBy(t(), c.by, 1.0f).setEase(Ease::Linear).setMode(c.mode);
        app.runFrames(5, kFrame);
        EXPECT_LT(off(t().rotation(), math::fromEuler(0, c.halfYaw, 0)), 1e-2f) << c.by.y;
        app.runFrames(5, kFrame);
        // Both modes end in the same orientation: 270 degrees to the right and 90 to the left
        // differ only on the way.
        EXPECT_LT(off(t().rotation(), start * math::fromEuler(c.by)), 1e-2f) << c.by.y;
    }
}

TEST_F(TweenTest, FlipAboutTheBikesOwnAxisStaysOnTheShortArc) {
    // A half roll of a bike heading 30 degrees: no orientation on the way turns more than 180 degrees.
    tween::rotateBy(t(), {0, 0, 180}, 1.0f);
    // Creating the tween has not moved the bike yet, so this is still the pose it starts from.
    const Quat start = t().rotation();
    float last = 0;
    for (int i = 0; i < 10; ++i) {
        app.frame(kFrame);
        const float turned = off(start, t().rotation());
        // The angle between two orientations is at most 180 degrees, so going past the half roll
        // or turning back would make it shrink.
        EXPECT_GE(turned + 1e-3f, last);
        last = turned;
    }
    EXPECT_NEAR(last, 180.0f, 1e-2f);
}

TEST_F(TweenTest, DestroyedTargetEndsQuietly) {
    int completed = 0;
    tween::Tween tw = tween::rotateBy(t(), {0, 90, 0}, 0.5f).onComplete([&] { ++completed; });
    app.runFrames(2, kFrame);
    app.destroy(*bike);
    // The handle goes dead at once, without waiting for the next frame.
    EXPECT_FALSE(tw.active());
    app.runFrames(10, kFrame);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(tween::activeCount(), 0);
    // On a live tween kill(true) completes it and calls the callback, so a count of 0 shows that
    // the whole chain was ignored.
    tw.setEase(Ease::Linear).onComplete([&] { ++completed; }).kill(true);  // stale handle: harmless
    EXPECT_EQ(completed, 0);
}

// Records the yaw a behaviour sees in update and late update.
class Watcher : public Behaviour {
public:
    ENGINE_TYPE(Watcher)
    std::vector<float> inUpdate, inLate;
    void update() override { inUpdate.push_back(yawOf(transform())); }
    void lateUpdate() override { inLate.push_back(yawOf(transform())); }
};

TEST_F(TweenTest, UpdateModeIsTakenFromTheDefaultAtCreation) {
    // A tween that moved in the frame shows 30 + 90 x 0.1 = 39, one that did not shows 30.
    struct Case {
        UpdateMode mode;
        float yawSeenLate;
        float yawAfterFrame;
    };
    // One frame of 0.1 s = five physics steps of 0.02 s; linear 90 degrees per second.
    const Case cases[] = {
        {UpdateMode::Normal, 39, 39},  // advanced before late update
        {UpdateMode::Late, 30, 39},    // advanced after late update
        {UpdateMode::Fixed, 39, 39},   // five steps of 0.02 s during the fixed pass
        {UpdateMode::Manual, 30, 30},  // frames alone never move it
    };
    for (const Case& c : cases) {
        t().setEulerAngles({0, 30, 0});
        // A new Watcher for each case, so that its list holds exactly the one frame run below.
        auto& w = bike->addComponent<Watcher>();
        tween::setDefaultUpdateMode(c.mode);
        tween::Tween tw = tween::rotateBy(t(), {0, 90, 0}, 1.0f).setEase(Ease::Linear);
        tween::setDefaultUpdateMode(UpdateMode::Normal);  // later changes do not move existing tweens
        EXPECT_EQ(tw.updateMode(), c.mode);
        app.frame(kFrame);
        ASSERT_EQ(w.inLate.size(), 1u);
        EXPECT_NEAR(w.inLate[0], c.yawSeenLate, 1e-3f) << static_cast<int>(c.mode);
        EXPECT_NEAR(yawOf(t()), c.yawAfterFrame, 1e-3f) << static_cast<int>(c.mode);
        // The tween still has 0.9 s to go and would turn the bike along with the next case's.
        tw.kill();
        app.scene().destroy(w);
        app.frame(0);
    }
}

TEST_F(TweenTest, ManualTweensMoveOnlyWhenAsked) {
    tween::setDefaultUpdateMode(UpdateMode::Manual);
    int completed = 0;
    tween::rotateBy(t(), {0, 90, 0}, 1.0f).setEase(Ease::Linear).onComplete([&] { ++completed; });
    // Two seconds, twice the tween's length.
    app.runFrames(20, kFrame);
    EXPECT_NEAR(yawOf(t()), 30, 1e-3f);
    tween::manualUpdate(0.5f);
    EXPECT_NEAR(yawOf(t()), 75, 1e-3f);
    tween::manualUpdate(0.5f);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, ScaledTimeStopsWhilePausedFixedNeedsSteps) {
    tween::rotateBy(t(), {0, 90, 0}, 1.0f).setEase(Ease::Linear);
    // Affects only the prop's tween; the bike's was created before and keeps the normal mode.
    tween::setDefaultUpdateMode(UpdateMode::Fixed);
    SceneObject& other = app.scene().createObject("prop");
    tween::rotateBy(other.transform(), {0, 90, 0}, 1.0f).setEase(Ease::Linear);
    Time::timeScale = 0.0f;
    app.runFrames(5, kFrame);
    EXPECT_NEAR(yawOf(t()), 30, 1e-3f);
    EXPECT_NEAR(yawOf(other.transform()), 0, 1e-3f);
    Time::timeScale = 0.5f;  // slow motion stretches both
    // Two frames of 0.1 s at half speed give 0.1 s, or five fixed steps: 9 degrees for each.
    app.runFrames(2, kFrame);
    EXPECT_NEAR(yawOf(t()), 39, 1e-3f);
    EXPECT_NEAR(yawOf(other.transform()), 9, 1e-2f);
    // Global, so it would slow down later tests if left at 0.5.
    Time::timeScale = 1.0f;
}

TEST_F(TweenTest, CompletionMayStartTheNextSpin) {
    int spins = 0;
    // The callback refers to itself by reference, so this variable must outlive every tween that
    // may still call it.
    std::function<void()> again = [&] {
        if (++spins < 3) tween::rotateBy(t(), {0, 90, 0}, 0.2f).onComplete(again);
    };
    tween::rotateBy(t(), {0, 90, 0}, 0.2f).onComplete(again);
    // Three spins of two frames each, and one frame to spare.
    app.runFrames(7, kFrame);
    EXPECT_EQ(spins, 3);
    EXPECT_NEAR(yawOf(t()), math::repeatAngle(30 + 270), 1e-2f);
}

TEST_F(TweenTest, LoopsRestartOrYoyo) {
    int completed = 0;
    // The first loop goes from 30 to 90 and the second back; completion is reported once, after
    // both.
    tween::rotateBy(t(), {0, 60, 0}, 0.5f).setEase(Ease::Linear).setLoops(2, tween::LoopType::Yoyo).onComplete([&] {
        ++completed;
    });
    app.runFrames(5, kFrame);
    EXPECT_NEAR(yawOf(t()), 90, 1e-2f);
    EXPECT_EQ(completed, 0);
    app.runFrames(5, kFrame);
    EXPECT_NEAR(yawOf(t()), 30, 1e-2f);
    EXPECT_EQ(completed, 1);

    tween::Tween endless = tween::rotateBy(t(), {0, 60, 0}, 0.5f).setEase(Ease::Linear).setLoops(-1);
    app.runFrames(23, kFrame);  // 4.6 loops
    EXPECT_EQ(endless.completedLoops(), 4);
    // 2.3 s are four loops of 0.5 s and 0.6 of a fifth, which began again at 30: 30 + 36 = 66.
    EXPECT_NEAR(yawOf(t()), 30 + 60 * 0.6f, 1e-2f);
    // An endless tween has no last loop, so completing it goes to the end of the current one, 30 +
    // 60.
    endless.kill(true);
    EXPECT_NEAR(yawOf(t()), 90, 1e-2f);
}

TEST_F(TweenTest, KillTweensOfATarget) {
    int completed = 0;
    tween::rotateBy(t(), {0, 90, 0}, 1.0f).onComplete([&] { ++completed; });
    tween::localRotateBy(t(), {10, 0, 0}, 1.0f);
    SceneObject& other = app.scene().createObject("prop");
    tween::rotateTo(other.transform(), {0, 350, 0}, 1.0f);
    // The local rotation has the same target and counts too; only the first tween has a callback,
    // hence one completion.
    EXPECT_EQ(tween::killTweensOf(t(), true), 2);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(tween::activeCount(), 1);
    app.runFrames(5, kFrame);
    // Out quad has done 75 % at half time: 7.5 of the 10 degrees back from 0 give 352.5, while the
    // long way would be at 262.5.
    EXPECT_GT(yawOf(other.transform()), 340.0f);  // rotateTo took the short way, through 0 to 350
}

}  // namespace
