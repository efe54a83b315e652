// The small timed props: activeObject, SetActive, EnableDisableHelpers, rotate, ObjectRotator.
#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/core/EventBinding.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/level_objects/EnableDisableHelpers.h"
#include "game/level_objects/ObjectRotator.h"
#include "game/level_objects/SetActive.h"
#include "game/level_objects/activeObject.h"
#include "game/level_objects/rotate.h"

namespace {

using engine::Vec3;

// Runs small time-driven components inside a real App and checks what they did to their objects.
// Objects come from make and live in the app's scene; a component is added and configured, then
// seconds turns a duration into 0.02 s frames, so elapsed time is really a count of frames.
// Time::timeScale is static and acts on all components at once, which is how the tests tell scaled
// time from per-frame behaviour. ObjectRotatorTest builds on the same fixture and adds a table of
// cases.
struct TimedPropsTest : ::testing::Test {
    engine::App app;
    static constexpr double kFrame = 0.02;  // (s)

    // The parent's transform is taken only when there is a parent, because calling transform()
    // through a null pointer would be undefined.
    engine::SceneObject& make(const std::string& name, engine::SceneObject* parent = nullptr) {
        return app.scene().createObject(name, parent ? &parent->transform() : nullptr);
    }
    // Adding 0.5 before the cast rounds to the nearest frame, so a quotient that lands just under
    // a whole number loses no frame: 1.1 s gives 55 frames and 3.9 s gives 195.
    void seconds(double s) { app.runFrames(static_cast<int>(s / kFrame + 0.5), kFrame); }
};

TEST_F(TimedPropsTest, ActiveObjectHidesItsFirstChildForFourSecondsAndReEnablingRestartsTheWait) {
    engine::SceneObject& prop = make("Prop");
    engine::SceneObject& first = make("First", &prop);
    engine::SceneObject& second = make("Second", &prop);
    // The prop is already active, so the component is enabled inside addComponent and the child is
    // hidden before a frame has run.
    prop.addComponent<game::activeObject>();
    EXPECT_FALSE(first.activeSelf());
    EXPECT_TRUE(second.activeSelf());  // only the first child
    seconds(2);
    // Off and on at 2 s moves the end of the wait from 4 s to 6 s. The check at 5 s would find the
    // child visible if the first wait had survived, and the one at 6.1 s sees the new wait finish.
    prop.setActive(false);
    prop.setActive(true);
    seconds(3);  // 5 s after the first enabling, 3 s after the second
    EXPECT_FALSE(first.activeSelf());
    seconds(1.1);
    EXPECT_TRUE(first.activeSelf());
}

TEST_F(TimedPropsTest, ActiveObjectWithoutAChildDoesNothing) {
    engine::SceneObject& prop = make("Prop");
    prop.addComponent<game::activeObject>();
    // Five seconds outlast the four-second wait, so both the hiding step and the later showing
    // step have to cope with the missing child.
    seconds(5);
    EXPECT_TRUE(prop.activeSelf());
}

TEST_F(TimedPropsTest, SetActiveHidesItselfInScaledTimeAndRestartsWhenReEnabled) {
    engine::SceneObject& notice = make("Notice");
    // Adding the component to an inactive object keeps the wait from starting until
    // timeToSetActive holds 2.
    notice.setActive(false);
    notice.addComponent<game::SetActive>().timeToSetActive = 2;
    notice.setActive(true);
    engine::Time::timeScale = 0.5f;
    seconds(3.9);  // 1.95 s of game time
    EXPECT_TRUE(notice.activeSelf());
    // Ten more frames at half speed add 0.1 s of game time, taking the total to 2.05 s, just past
    // the limit of 2.
    seconds(0.2);
    EXPECT_FALSE(notice.activeSelf());

    engine::Time::timeScale = 1;
    notice.setActive(true);
    seconds(1.5);
    notice.setActive(false);  // stops the wait
    notice.setActive(true);
    // The two stretches add up to 3 s, which would have hidden the notice if the count carried
    // over. Counted from the second enabling it is only 1.5 s, and the next 0.6 s makes 2.1 s.
    seconds(1.5);
    EXPECT_TRUE(notice.activeSelf());
    seconds(0.6);
    EXPECT_FALSE(notice.activeSelf());
}

TEST_F(TimedPropsTest, SetActiveKeepsCountingWhileOnlyTheComponentIsDisabled) {
    engine::SceneObject& notice = make("Notice");
    notice.setActive(false);
    auto& hide = notice.addComponent<game::SetActive>();
    hide.timeToSetActive = 1;
    notice.setActive(true);
    hide.setEnabled(false);  // sequences belong to the object's life, not the enabled flag
    seconds(1.1);
    EXPECT_FALSE(notice.activeSelf());
}

TEST_F(TimedPropsTest, EnableDisableHelpersRunTheirListsInOrder) {
    engine::SceneObject& target = make("Target");
    engine::SceneObject& other = make("Other");
    engine::SceneObject& helper = make("Helper");
    helper.setActive(false);
    auto& h = helper.addComponent<game::EnableDisableHelpers>();
    // Builds a call to the object's SetActive; the argument travels as text, hence "true" and
    // "false" rather than a bool.
    auto set = [](engine::SceneObject& o, bool value) {
        return engine::EventBinding{&o, "", "SetActive", {value ? "true" : "false"}};
    };
    // The two calls on target are opposites, so its end state tells the order: run backwards, it
    // would finish active. The call on other leaves something for the disable list to switch back
    // on.
    h.onEnableCalls = {set(target, true), set(target, false), set(other, false)};
    h.onDisableCalls = {set(other, true)};
    helper.setActive(true);
    EXPECT_FALSE(target.activeSelf());  // true, then false: list order
    EXPECT_FALSE(other.activeSelf());
    helper.setActive(false);
    EXPECT_TRUE(other.activeSelf());
    EXPECT_FALSE(target.activeSelf());
}

TEST_F(TimedPropsTest, EnableDisableHelpersThatSwitchTheirOwnObjectDoNotLoopForever) {
    engine::SceneObject& helper = make("Helper");
    helper.setActive(false);
    auto& h = helper.addComponent<game::EnableDisableHelpers>();
    // Each list undoes the switch that triggered it, so every enabling asks for a disabling and
    // the reverse; without a limit the calls would nest without end.
    h.onEnableCalls = {engine::EventBinding{&helper, "", "SetActive", {"false"}}};
    h.onDisableCalls = {engine::EventBinding{&helper, "", "SetActive", {"true"}}};
    // The capture has to exist before the switch, since the warning is logged during setActive
    // itself.
    engine::LogCapture capture;
    helper.setActive(true);  // on -> off -> on -> ... stops after one round
    int warnings = 0;
    for (const auto& line : capture.lines()) warnings += line.text.find("switched its own object again") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    // Nothing is expected after this: the check is that another switch from outside, and the
    // frames after it, return at all.
    helper.setActive(false);
    app.runFrames(2, kFrame);
}

TEST_F(TimedPropsTest, RotateTurnsByItsDegreesPerFrameEvenWhilePaused) {
    engine::SceneObject& prop = make("Prop");
    // A tilted start makes the axes matter: from the identity, the first turn would look the same
    // about local and world axes.
    const engine::Quat start = engine::math::fromEuler(Vec3(0, 30, 0));
    prop.transform().setRotation(start);
    prop.addComponent<game::rotate>();  // 2 degrees about each local axis
    engine::Time::timeScale = 0;
    app.runFrames(3, kFrame);
    // Multiplying the step on the right applies it about the object's own axes. Three frames give
    // three steps although the time scale is 0.
    const engine::Quat step = engine::math::fromEuler(Vec3(2, 2, 2));
    const engine::Quat expected = start * step * step * step;
    EXPECT_LT(engine::math::angleBetween(prop.transform().rotation(), expected), 1e-3f);
    app.runFrames(3, kFrame * 2);  // per frame: a longer frame turns no further
    EXPECT_LT(engine::math::angleBetween(prop.transform().rotation(), expected * step * step * step), 1e-3f);
}

// One row of the sweep table. The swept angle in expected is speed times after, wrapped to a full
// turn, and the other two stay at the 10, 45 or 20 set by the test.
struct RotatorCase {
    const char* name;
    game::ObjectRotator::Axis axis;
    float speed;   // (degrees/s)
    double after;  // (s)
    Vec3 expected; // local Euler angles
};

class ObjectRotatorTest : public TimedPropsTest, public ::testing::WithParamInterface<RotatorCase> {};

TEST_P(ObjectRotatorTest, SweepsOneAngleFromZeroAndKeepsTheOthers) {
    const RotatorCase& c = GetParam();
    engine::SceneObject& prop = make("Prop");
    prop.transform().setLocalEulerAngles(Vec3(10, 45, 20));
    auto& r = prop.addComponent<game::ObjectRotator>();
    // The component is live already, but no frame has run yet, so the first sweep uses this axis
    // and speed.
    r.RotateAxis = c.axis;
    r.RotarSpeed = c.speed;
    seconds(c.after);
    const Vec3 got = prop.transform().localEulerAngles();
    // deltaAngle compares around the circle, so a full turn read back as 359.99 still matches the
    // expected 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(engine::math::deltaAngle(got[i], c.expected[i]), 0, 0.05f) << "angle " << i;
}

using Axis = game::ObjectRotator::Axis;
// The last argument turns each row's name into the test's suffix, so names must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectRotatorTest,
    ::testing::Values(
        // The first frame sets the y angle from 0, not from the 45 it had.
        RotatorCase{"YFirstFrame", Axis::Y, 90, 0.02, Vec3(10, 1.8f, 20)},
        RotatorCase{"YOneSecond", Axis::Y, 90, 1, Vec3(10, 90, 20)},
        RotatorCase{"YFullTurn", Axis::Y, 90, 4, Vec3(10, 0, 20)},  // a full turn every 4 s
        RotatorCase{"YBackwards", Axis::Y, -90, 1, Vec3(10, 270, 20)},
        RotatorCase{"X", Axis::X, 30, 1, Vec3(30, 45, 20)},
        RotatorCase{"Z", Axis::Z, 60, 2, Vec3(10, 45, 120)}),
    [](const ::testing::TestParamInfo<RotatorCase>& info) { return std::string(info.param.name); });

TEST_F(TimedPropsTest, ObjectRotatorFollowsScaledTimeAndKeepsItsAngleBelowAFullTurn) {
    engine::SceneObject& prop = make("Prop");
    auto& r = prop.addComponent<game::ObjectRotator>();
    r.RotarSpeed = 100;
    // Half speed turns 10 s into 5 s of game time: 100 * 5 = 500 degrees, and taking off one turn
    // of 360 leaves 140.
    engine::Time::timeScale = 0.5f;
    seconds(10);  // 500 degrees of sweep
    EXPECT_NEAR(r.rotateDegree, 140, 0.1f);
    engine::Time::timeScale = 0;
    seconds(1);
    EXPECT_NEAR(r.rotateDegree, 140, 0.1f);
}

}  // namespace
