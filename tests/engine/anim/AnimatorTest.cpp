// The animator on skeletons built in code: clip loading, sampling, blend trees, layers, the IK
// pass (two-bone limbs and look-at) and what it does with bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// The check here is EXPECT, since gtest's fatal ASSERT only works in functions that return void. A
// failed parse is reported and the caller still gets a clip object. Warnings are dropped; tests
// about them call parse themselves.
std::shared_ptr<AnimationClip> clipOf(const std::string& json, const char* name = "test") {
    auto c = std::make_shared<AnimationClip>();
    std::vector<std::string> warnings;
    std::string error;
    EXPECT_TRUE(AnimationClip::parse(json, name, *c, warnings, error)) << error;
    return c;
}

// A clip turning `bone` about y from `from` to `to` degrees over one second.
std::shared_ptr<AnimationClip> yaw(const char* bone, float from, float to, bool loop = true) {
    return clipOf(fmt::format(R"({{"length": 1, "loop": {}, "tracks": [{{"bone": "{}", "rotations": [
        {{"time": 0, "euler": [0, {}, 0]}}, {{"time": 1, "euler": [0, {}, 0]}}]}}]}})",
                              loop ? "true" : "false", bone, from, to));
}

// A single key at time 0 gives the same rotation at whatever time it is sampled, so the result
// doesn't hang on the time step.
std::shared_ptr<AnimationClip> hold(const char* bone, const Vec3& euler) {
    return clipOf(fmt::format(R"({{"length": 1, "tracks": [{{"bone": "{}", "rotations": [
        {{"time": 0, "euler": [{}, {}, {}]}}]}}]}})",
                              bone, euler.x, euler.y, euler.z));
}

// Folds the angle so that turns below zero compare as negative numbers: 270 becomes -90, while 180
// stays 180.
float yawOf(const Transform& t) {
    const float y = t.localEulerAngles().y;
    return y > 180 ? y - 360 : y;
}

AnimatorLayer layerOf(std::shared_ptr<AnimationClip> clip, float weight = 1,
                      LayerBlending blending = LayerBlending::Override) {
    AnimatorLayer l;
    l.defaultWeight = weight;
    l.blending = blending;
    l.motion.children.push_back({std::move(clip), "test", 0, Vec2(0)});
    return l;
}

// An arm hanging along -y from a shoulder at the rig's origin: upper 0.3 m, lower 0.3 m.
struct Rig {
    App app;
    SceneObject* rig = nullptr;
    Transform* a = nullptr;
    Transform* b = nullptr;
    Transform* c = nullptr;
    Transform* head = nullptr;
    Animator* anim = nullptr;
    std::shared_ptr<AnimatorController> ctrl = std::make_shared<AnimatorController>();

    // Builds Rig > root > A > B > C, with Head beside A. Offsets are local, so C rests 0.6 below
    // A. Root and A stay at zero, which lets tests take the rig's position for the shoulder's.
    Rig() {
        Scene& s = app.scene();
        rig = &s.createObject("Rig");
        Transform& root = s.createObject("root", &rig->transform()).transform();
        a = &s.createObject("A", &root).transform();
        b = &s.createObject("B", a).transform();
        b->setLocalPosition(Vec3(0, -0.3f, 0));
        c = &s.createObject("C", b).transform();
        c->setLocalPosition(Vec3(0, -0.3f, 0));
        head = &s.createObject("Head", &root).transform();
        head->setLocalPosition(Vec3(0, 0.5f, 0));
        ctrl->name = "test.controller.json";
        // Bone paths start below the rig object, so they begin with root and not Rig. The last
        // value is the pole, the direction the elbow should bend toward.
        ctrl->limbs[int(AvatarIKGoal::RightHand)] = {"root/A", "root/A/B", "root/A/B/C", Vec3(0, 0, -1)};
        ctrl->head = "root/Head";
        anim = &rig->addComponent<Animator>();
    }
    // Evaluates directly instead of running an app frame, so the step is the one given, whatever
    // the time scale. Handing over the same controller again must not restart playback: steps of
    // successive calls add up.
    void play(float seconds = 0.02f) {
        anim->controller = ctrl;
        anim->evaluate(seconds);
    }
};

TEST(AnimationClipTest, BadKeysAreDroppedWithAWarningNamingClipAndBone) {
    struct Row {
        const char* json;
        // The key count is for the first track and is checked only when a track is expected. In
        // the fourth row the single key is an all-zero quaternion, which can't be normalised, so
        // the key goes and the empty track with it.
        size_t tracks, keys;
        const char* warning;  // expected in some warning; empty: none
    } rows[] = {
        {R"({"length": 1, "tracks": [{"bone": "root/A", "rotations": [{"time": 0, "euler": [0, 0, 0]}]}]})", 1, 1, ""},
        {R"({"length": 1, "tracks": [{"bone": "root/A", "rotations": [{"time": 0, "euler": [null, 0, 0]}, {"time": 1, "euler": [0, 1, 0]}]}]})",
         1, 1, "bone 'root/A': a rotation key"},
        {R"({"length": 1, "tracks": [{"bone": "root/A", "rotations": [{"time": -1, "euler": [0, 0, 0]}, {"time": 1, "quat": [0, 0, 0, 1]}]}]})",
         1, 1, "bone 'root/A': a rotation key"},
        {R"({"length": 1, "tracks": [{"bone": "root/A", "rotations": [{"time": 0, "quat": [0, 0, 0, 0]}]}]})", 0, 0,
         "bone 'root/A': the track has no usable key"},
        {R"({"length": 0, "tracks": [{"bone": "root/A", "rotations": [{"time": 0, "euler": [0, 0, 0]}]}]})", 1, 1,
         "length is not above zero"},
        {R"({"length": 1, "tracks": [{"rotations": []}]})", 0, 0, "a track without a bone path"},
    };
    for (const Row& r : rows) {
        AnimationClip clip;
        std::vector<std::string> warnings;
        std::string error;
        ASSERT_TRUE(AnimationClip::parse(r.json, "lean.json", clip, warnings, error)) << r.json;
        EXPECT_EQ(clip.tracks.size(), r.tracks) << r.json;
        if (r.tracks > 0) {
            EXPECT_EQ(clip.tracks[0].rotations.size(), r.keys) << r.json;
        }
        bool found = std::string(r.warning).empty() && warnings.empty();
        for (const std::string& w : warnings)
            found = found || (w.find("'lean.json'") != std::string::npos && w.find(r.warning) != std::string::npos);
        EXPECT_TRUE(found) << r.json << (warnings.empty() ? "" : "\n got: " + warnings[0]);
    }
    AnimationClip clip;
    std::vector<std::string> warnings;
    std::string error;
    // Here the document itself has the wrong shape, which fails the parse, whereas the bad keys
    // above only cost a warning.
    EXPECT_FALSE(AnimationClip::parse("[1, 2]", "x", clip, warnings, error));
    EXPECT_FALSE(AnimationClip::parse(R"({"tracks": 3})", "x", clip, warnings, error));
    EXPECT_FALSE(error.empty());
}

// A clip is read straight from simdjson's tree unless the text needs parseJson (a byte order mark
// sends it there); either way it must come out the same, key for key, with the same warnings and
// errors. Every shipped clip and a few odd ones go through both.
TEST(AnimationClipTest, EitherReaderGivesTheSameClip) {
    // The odd texts aim at places where two readers could disagree: repeated member names, keys
    // out of time order, an integer at the top of the unsigned 64-bit range, a position with two
    // values, a length too large for a double.
    std::vector<std::string> texts = {
        R"({"length": 2, "loop": true, "tracks": [{"bone": "root/A", "bone": "root/B", "rotations": [
            {"time": 1, "quat": [0, 0, 1, 1]}, {"time": 0, "time": 0.5, "euler": [10, 20, 30], "quat": [1, 0, 0, 0]},
            {"time": 3, "euler": [0, 1e38, 0]}, {"time": 2, "quat": [0, 0, 0, 0]}],
            "positions": [{"time": 0, "value": [1, -2, 18446744073709551615]}, {"time": 1, "value": [1, 2]}]},
            {"bone": ""}, 7, {"bone": "root/C", "positions": [{"time": 0.25, "value": [0.5, 0.25, -0]}]}]})",
        R"({"length": -1, "loop": 1, "tracks": []})",
        R"({"tracks": {"bone": "root/A"}})",
        R"([1, 2])",
        R"({"length": 1e400, "tracks": []})",
    };
    for (auto& e : std::filesystem::directory_iterator(contentDir() / "anim" / "clips")) {
        std::ifstream in(e.path(), std::ios::binary);
        texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (const std::string& text : texts) {
        AnimationClip fast, slow;
        std::vector<std::string> fastWarnings, slowWarnings;
        std::string fastError, slowError;
        const bool fastOk = AnimationClip::parse(text, "c.json", fast, fastWarnings, fastError);
        const bool slowOk = AnimationClip::parse("\xEF\xBB\xBF" + text, "c.json", slow, slowWarnings, slowError);
        const std::string what = text.substr(0, 80);
        ASSERT_EQ(fastOk, slowOk) << what;
        EXPECT_EQ(fastWarnings, slowWarnings) << what;
        // Compares whether an error was given, not its wording.
        EXPECT_EQ(fastError.empty(), slowError.empty()) << what;
        if (!fastOk) continue;
        EXPECT_EQ(fast.length, slow.length) << what;
        EXPECT_EQ(fast.loop, slow.loop) << what;
        // The loops below index both clips by the sizes of the fast one, so a mismatch must stop
        // the test before they run.
        ASSERT_EQ(fast.tracks.size(), slow.tracks.size()) << what;
        for (size_t t = 0; t < fast.tracks.size(); ++t) {
            const BoneTrack &a = fast.tracks[t], &b = slow.tracks[t];
            EXPECT_EQ(a.bone, b.bone) << what;
            ASSERT_EQ(a.rotations.size(), b.rotations.size()) << what;
            ASSERT_EQ(a.positions.size(), b.positions.size()) << what;
            for (size_t k = 0; k < a.rotations.size(); ++k) {
                EXPECT_EQ(a.rotations[k].time, b.rotations[k].time) << what;
                EXPECT_EQ(a.rotations[k].value, b.rotations[k].value) << what;
            }
            for (size_t k = 0; k < a.positions.size(); ++k) {
                EXPECT_EQ(a.positions[k].time, b.positions[k].time) << what;
                EXPECT_EQ(a.positions[k].value, b.positions[k].value) << what;
            }
        }
    }
}

// The clip turns 0 to 90 degrees in one second. At 1.25 the looping one wraps to 0.25 and gives
// 22.5, while the other holds its end at 90. At -0.25 the loop wraps to 0.75 and gives 67.5, while
// the other holds its start at 0.
TEST(AnimationClipTest, SamplesWithSlerpAndWrapsOrHoldsAtTheEnd) {
    auto loop = yaw("root/A", 0, 90);
    auto once = yaw("root/A", 0, 90, false);
    struct Row {
        float t;
        float looping, held;
    } rows[] = {{0.5f, 45, 45}, {1.25f, 22.5f, 90}, {-0.25f, 67.5f, 0}};
    for (const Row& r : rows) {
        const Quat ql = loop->tracks[0].sampleRotation(loop->wrap(r.t));
        const Quat qo = once->tracks[0].sampleRotation(once->wrap(r.t));
        EXPECT_NEAR(math::angleBetween(ql, math::fromEuler(0, r.looping, 0)), 0, 0.01f) << r.t;
        EXPECT_NEAR(math::angleBetween(qo, math::fromEuler(0, r.held, 0)), 0, 0.01f) << r.t;
    }
}

TEST(AnimatorTest, BlendTreesWeighTheirChildrenByTheParameters) {
    Rig rig;
    // Motions refer to parameters by their position in this list, x being 0 and y being 1, while
    // setFloat finds them by name. Reordering the list would change what paramX and paramY read.
    rig.ctrl->parameters = {{"x", 0}, {"y", 0}};
    AnimatorLayer l;
    l.motion.kind = Motion::Kind::Blend1D;
    l.motion.paramX = 0;
    l.motion.children = {{hold("root/A", Vec3(0, -90, 0)), "", -1, {}},
                         {hold("root/A", Vec3(0)), "", 0, {}},
                         {hold("root/A", Vec3(0, 90, 0)), "", 1, {}}};
    rig.ctrl->layers = {l};
    // With children at -1, 0 and 1, x = 0.5 lies halfway between the 0 and 90 degree poses and
    // gives 45. x = 3 lies past the last child and is held at its 90.
    struct Row {
        float x;
        float yaw;
    } rows1[] = {{0.5f, 45}, {-1, -90}, {3, 90}, {-0.25f, -22.5f}};
    for (const Row& r : rows1) {
        rig.anim->controller = rig.ctrl;
        rig.anim->setFloat("x", r.x);
        rig.anim->evaluate(0.02f);
        EXPECT_NEAR(yawOf(*rig.a), r.yaw, 1.0f) << r.x;  // a normalised sum, within a degree of slerp
    }

    AnimatorLayer l2;
    l2.motion.kind = Motion::Kind::Blend2D;
    l2.motion.paramX = 0;
    l2.motion.paramY = 1;
    l2.motion.children = {{hold("root/A", Vec3(0)), "", 0, {0, 0}},
                          {hold("root/A", Vec3(0, 60, 0)), "", 0, {1, 0}},
                          {hold("root/A", Vec3(0, -60, 0)), "", 0, {-1, 0}},
                          {hold("root/A", Vec3(40, 0, 0)), "", 0, {0, 1}}};
    // The copy keeps the parameters and limbs and swaps only the layers. The animator thus gets a
    // different controller object, instead of finding the one it already plays changed under it.
    auto ctrl2 = std::make_shared<AnimatorController>(*rig.ctrl);
    ctrl2->layers = {l2};
    rig.ctrl = ctrl2;
    struct Row2 {
        float x, y;
        Vec3 euler;
    } rows2[] = {
        {1, 0, {0, 60, 0}}, {-1, 0, {0, -60, 0}}, {0, 1, {40, 0, 0}}, {0, 0, {0, 0, 0}}, {0.5f, 0, {0, 30, 0}}};
    for (const Row2& r : rows2) {
        rig.anim->controller = rig.ctrl;
        rig.anim->setFloat("x", r.x);
        rig.anim->setFloat("y", r.y);
        rig.anim->evaluate(0.02f);
        EXPECT_NEAR(math::angleBetween(rig.a->localRotation(), math::fromEuler(r.euler)), 0, 1.0f)
            << r.x << ", " << r.y;
    }
}

TEST(AnimatorTest, LayersOverrideOrAddByWeightWithinTheirMask) {
    Rig rig;
    AnimatorLayer base = layerOf(clipOf(R"({"length": 1, "tracks": [
        {"bone": "root/A", "rotations": [{"time": 0, "euler": [0, 30, 0]}]},
        {"bone": "root/Head", "rotations": [{"time": 0, "euler": [0, 30, 0]}]}]})"));
    AnimatorLayer over = layerOf(clipOf(R"({"length": 1, "tracks": [
        {"bone": "root/A", "rotations": [{"time": 0, "euler": [0, 90, 0]}]},
        {"bone": "root/Head", "rotations": [{"time": 0, "euler": [0, 90, 0]}]}]})"),
                                 0.5f);
    over.mask = {"root/A"};
    // Half a second into a 0 -> 40 degree clip: a delta of 20 on top of what lies below.
    AnimatorLayer add = layerOf(yaw("root/Head", 0, 40), 1, LayerBlending::Additive);
    // The order counts, since each layer works on the result of those before it.
    rig.ctrl->layers = {base, over, add};
    rig.play(0.5f);
    EXPECT_NEAR(yawOf(*rig.a), 60, 0.05f);     // halfway between 30 and 90
    EXPECT_NEAR(yawOf(*rig.head), 50, 0.05f);  // the mask kept the override off; 30 + 20
    rig.anim->setLayerWeight(2, 0.5f);
    rig.anim->setLayerWeight(0, 0.0f);  // the base layer always plays in full
    // Zero seconds, so the clip stays at its halfway point and only the weights change the pose:
    // half of the 20 degree delta on top of 30.
    rig.anim->evaluate(0);
    EXPECT_NEAR(yawOf(*rig.head), 40, 0.05f);
    EXPECT_FLOAT_EQ(rig.anim->getLayerWeight(0), 1);
}

TEST(AnimatorTest, PlaybackSpeedScalesTimeAndBonesTheSkeletonLacksAreReportedOnce) {
    Rig rig;
    rig.ctrl->layers = {layerOf(clipOf(R"({"length": 1, "tracks": [
        {"bone": "root/A", "rotations": [{"time": 0, "euler": [0, 0, 0]}, {"time": 1, "euler": [0, 80, 0]}]},
        {"bone": "root/Missing", "rotations": [{"time": 0, "euler": [0, 10, 0]}]}]})"))};
    LogCapture log;
    // Two plays of 0.5 s at half speed move the clip by 0.5 s, halfway to 80 degrees.
    rig.anim->speed = 0.5f;
    rig.play(0.5f);
    rig.play(0.5f);
    EXPECT_NEAR(yawOf(*rig.a), 40, 0.05f);  // half a second of clip time
    int warnings = 0;
    for (const LogLine& l : log.lines())
        if (l.level == LogLevel::Warning && l.text.find("'root/Missing'") != std::string::npos &&
            l.text.find("test.controller.json") != std::string::npos)
            ++warnings;
    EXPECT_EQ(warnings, 1);
    rig.anim->speed = -3;  // plays as a stop, never backwards into NaN
    rig.play(0.5f);
    EXPECT_NEAR(yawOf(*rig.a), 40, 0.05f);
}

// 25 frames of 0.02 s make 0.5 s of real time. Scaled by 0.1 that is 0.05 s, or 4 of the 80
// degrees; unscaled it is 40.
TEST(AnimatorTest, AnUnscaledAnimatorKeepsRealTimeWhenTheGameSlowsDown) {
    struct Case {
        AnimatorUpdateMode mode;
        float yaw;  // (degrees) after half a second of real time at time scale 0.1
    };
    for (Case c : {Case{AnimatorUpdateMode::Normal, 4}, Case{AnimatorUpdateMode::UnscaledTime, 40}}) {
        Rig rig;
        rig.ctrl->layers = {layerOf(yaw("root/A", 0, 80))};
        rig.anim->controller = rig.ctrl;
        rig.anim->updateMode = c.mode;
        Time::timeScale = 0.1f;
        // Goes through app.frame because the update mode decides which clock feeds the animator, a
        // choice that evaluate bypasses by taking its seconds from the caller.
        for (int i = 0; i < 25; ++i) rig.app.frame(0.02);
        EXPECT_NEAR(yawOf(*rig.a), c.yaw, 0.5f) << static_cast<int>(c.mode);
    }
}

// Sits on the same object as the Animator, which calls onAnimatorIK during evaluate for a layer
// with its IK pass on. Each call writes the goals anew from these fields, so tests steer the hand
// by changing them before they play.
struct GoalSetter : Behaviour, AnimatorIKHandler {
    ENGINE_TYPE(GoalSetter)
    Vec3 target{0.0f};
    Quat rotation{1, 0, 0, 0};
    float weight = 1;
    std::vector<int> calls;
    void onAnimatorIK(int layer) override {
        calls.push_back(layer);
        Animator* a = getComponent<Animator>();
        a->setIKPositionWeight(AvatarIKGoal::RightHand, weight);
        a->setIKRotationWeight(AvatarIKGoal::RightHand, weight);
        a->setIKPosition(AvatarIKGoal::RightHand, target);
        a->setIKRotation(AvatarIKGoal::RightHand, rotation);
    }
};

TEST(AnimatorTest, TwoBoneIKReachesTheGoalWithTheElbowTowardThePole) {
    Rig rig;
    AnimatorLayer l = layerOf(hold("root/A", Vec3(0)));
    l.ikPass = true;
    AnimatorLayer noIk = layerOf(hold("root/Head", Vec3(0)), 0);
    rig.ctrl->layers = {l, noIk};
    GoalSetter& goals = rig.rig->addComponent<GoalSetter>();
    // Away from the origin, so that mixing up world and local space would show in the results.
    rig.rig->transform().setPosition(Vec3(1, 2, 3));
    // expectReach picks the check: 0 means the hand must land on the target, a positive number is
    // the hand's distance from the shoulder, and a negative one leaves just the checks that hold
    // for every row.
    struct Row {
        Vec3 target;
        float expectReach;
    } rows[] = {
        {{0.2f, -0.3f, 0.2f}, 0},    // within reach: the hand gets there
        {{0.0f, -0.1f, 0.0f}, 0},    // close to the shoulder: folded
        {{0.0f, 0.0f, 0.5f}, 0},     // straight ahead
        {{2.0f, 0.0f, 0.0f}, 0.6f},  // out of reach: stretched toward it
        {{0.0f, 0.0f, 0.0f}, -1},    // on the shoulder itself: anything finite
    };
    for (const Row& r : rows) {
        goals.target = Vec3(1, 2, 3) + r.target;
        goals.rotation = math::fromEuler(0, 45, 0);
        rig.play();
        const Vec3 hand = rig.c->position() - Vec3(1, 2, 3);
        const Vec3 elbow = rig.b->position() - Vec3(1, 2, 3);
        ASSERT_TRUE(std::isfinite(hand.x) && std::isfinite(hand.y) && std::isfinite(hand.z));
        ASSERT_TRUE(std::isfinite(elbow.x) && std::isfinite(elbow.y) && std::isfinite(elbow.z));
        // IK may turn the bones but not stretch them, so both lengths hold even for targets out of
        // reach.
        EXPECT_NEAR(glm::length(elbow), 0.3f, 1e-3f);
        EXPECT_NEAR(glm::length(hand - elbow), 0.3f, 1e-3f);
        if (r.expectReach == 0) {
            EXPECT_LT(glm::length(hand - r.target), 2e-3f) << r.target.x << " " << r.target.y << " " << r.target.z;
            // The pole points to -z: the elbow lies on that side of the shoulder-hand line.
            const Vec3 n = glm::normalize(r.target);
            // Here off and pole are the parts of the elbow offset and the pole at right angles to
            // the shoulder-hand line; a positive dot product puts them on the same side.
            const Vec3 off = elbow - n * glm::dot(elbow, n);
            const Vec3 pole = Vec3(0, 0, -1) - n * glm::dot(n, Vec3(0, 0, -1));
            // When either part is almost zero there is no side to compare. The target straight
            // ahead is such a case: it lies on the pole's own line, so n = (0, 0, 1) leaves a pole
            // of zero.
            if (glm::length(off) > 1e-3f && glm::length(pole) > 1e-3f) {
                EXPECT_GT(glm::dot(off, pole), 0.0f);
            }
            EXPECT_NEAR(math::angleBetween(rig.c->rotation(), goals.rotation), 0, 0.1f);
        } else if (r.expectReach > 0) {
            EXPECT_NEAR(glm::length(hand), r.expectReach, 2e-3f);
            EXPECT_GT(glm::dot(glm::normalize(hand), glm::normalize(r.target)), 0.999f);
        }
    }
    // Called once per layer with the pass on, with that layer's index.
    EXPECT_EQ(goals.calls.front(), 0);
    EXPECT_EQ(goals.calls.size(), sizeof(rows) / sizeof(rows[0]));
}

TEST(AnimatorTest, ElbowBendsTowardThePoleAndHalfWeightGoesHalfway) {
    Rig rig;
    AnimatorLayer l = layerOf(hold("root/A", Vec3(0)));
    l.ikPass = true;
    rig.ctrl->layers = {l};
    GoalSetter& goals = rig.rig->addComponent<GoalSetter>();
    // The target is 0.4 away and the bones are 0.3 each, so the elbow sits 0.2 along the line and
    // sqrt(0.09 - 0.04), about 0.22, off it.
    goals.target = Vec3(0, -0.4f, 0);
    rig.play();
    EXPECT_LT(rig.b->position().z, -0.1f);  // bent toward the -z pole
    rig.ctrl->limbs[int(AvatarIKGoal::RightHand)].pole = Vec3(0, 0, 1);
    // The pole was changed inside a controller the animator already holds, and play hands over the
    // same pointer, so rebind makes it take up the new limb data.
    rig.anim->rebind();
    rig.play();
    EXPECT_GT(rig.b->position().z, 0.1f);
    goals.weight = 0.5f;
    goals.target = Vec3(0, -0.4f, 0);
    rig.play();
    // B and C have no track, yet the blend must start from the straight arm and not from the bent
    // one the last play left.
    EXPECT_NEAR(rig.c->position().y, -0.5f, 2e-3f);  // halfway from -0.6 (rest) to -0.4
}

TEST(AnimatorTest, LookAtTurnsTheHeadByTheWeightUpToItsLimit) {
    Rig rig;
    AnimatorLayer l = layerOf(hold("root/A", Vec3(0)));
    l.ikPass = true;
    rig.ctrl->layers = {l};
    // The head sits at height 0.5 facing +z and the targets share that height, so only a turn
    // about y is needed. (1, 0.5, 1) lies 45 degrees to the side. The last target is straight
    // behind, at 180 degrees, and the turn stops at 75.
    struct Row {
        Vec3 target;
        float weight;
        float yaw;
    } rows[] = {{{1, 0.5f, 1}, 1, 45}, {{1, 0.5f, 1}, 0.5f, 22.5f}, {{1, 0.5f, 1}, 0, 0}, {{0, 0.5f, -1}, 1, 75}};
    for (const Row& r : rows) {
        rig.anim->setLookAtPosition(r.target);
        rig.anim->setLookAtWeight(r.weight);
        rig.play();
        const float turned = math::angleBetween(Vec3(0, 0, 1), rig.head->forward());
        EXPECT_NEAR(turned, r.yaw, 0.5f) << r.target.x << " w " << r.weight;
    }
    rig.anim->setLookAtWeight(NAN);  // ignored
    EXPECT_FLOAT_EQ(rig.anim->lookAtWeight(), 1);
}

TEST(AnimatorTest, NonFiniteInputsNeverReachTheBones) {
    Rig rig;
    rig.ctrl->parameters = {{"x", 0}};
    AnimatorLayer l;
    l.ikPass = true;
    l.motion.kind = Motion::Kind::Blend1D;
    l.motion.paramX = 0;
    l.motion.children = {{hold("root/A", Vec3(0)), "", 0, {}}, {hold("root/A", Vec3(0, 90, 0)), "", 1, {}}};
    rig.ctrl->layers = {l};
    GoalSetter& goals = rig.rig->addComponent<GoalSetter>();
    goals.target = Vec3(0.1f, -0.3f, 0.1f);
    rig.play();
    // At x = 0 the clip leaves A unturned, so this rotation comes from the IK goal and later shows
    // whether that goal survived.
    const Quat good = rig.a->localRotation();
    rig.anim->setFloat("x", NAN);
    rig.anim->setFloat("nobody", 1);
    goals.target = Vec3(NAN, 0, 0);
    goals.rotation = Quat(NAN, 0, 0, 0);
    rig.anim->evaluate(NAN);
    for (Transform* t : {rig.a, rig.b, rig.c}) {
        const Quat q = t->localRotation();
        ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
    }
    // Matching the earlier rotation asks for more than finite numbers: bad values must leave the
    // last good ones in force, not replace them with a default.
    EXPECT_NEAR(math::angleBetween(rig.a->localRotation(), good), 0, 0.01f);
    EXPECT_FLOAT_EQ(rig.anim->getFloat("x"), 0);
    EXPECT_FLOAT_EQ(rig.anim->getFloat("nobody"), 0);
}

}  // namespace
}  // namespace engine
