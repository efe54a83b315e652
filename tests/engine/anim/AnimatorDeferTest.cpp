// Deferred poses: the same frames played with the bones written in every lateUpdate and with
// their writing left until something reads them, then every transform compared bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// EXPECT_TRUE is used because ASSERT_TRUE returns without a value and would not compile here;
// after a parse error the test is marked failed and goes on with the clip as it is.
std::shared_ptr<AnimationClip> clipOf(const std::string& json) {
    auto c = std::make_shared<AnimationClip>();
    std::vector<std::string> warnings;
    std::string error;
    EXPECT_TRUE(AnimationClip::parse(json, "defer", *c, warnings, error)) << error;
    return c;
}

// Moves the carrier every frame before the animator runs, as the physics moves a bike.
struct Carry : Behaviour {
    ENGINE_TYPE(Carry)
    void update() override {
        // The pose is computed from the frame number alone, not added up, so two runs that start
        // from the same count move the carrier identically. Frame 2 puts x at 0.74 and z at -0.42.
        const float t = static_cast<float>(Time::frameCount);
        transform().setPositionAndRotation(Vec3(0.37f * t, 0.1f * std::sin(t), -0.21f * t),
                                           math::fromEuler(3 * t, 11 * t, -2 * t));
    }
};

// Grip and look point on the carrier, outside the skeleton: the goals never read the pose.
struct GripGoals : Behaviour, AnimatorIKHandler {
    ENGINE_TYPE(GripGoals)
    Transform* grip = nullptr;
    void onAnimatorIK(int) override {
        Animator* a = getComponent<Animator>();
        a->setIKPositionWeight(AvatarIKGoal::RightHand, 1);
        a->setIKRotationWeight(AvatarIKGoal::RightHand, 1);
        a->setIKPosition(AvatarIKGoal::RightHand, grip->position());
        a->setIKRotation(AvatarIKGoal::RightHand, grip->rotation());
        a->setLookAtPosition(grip->position() + Vec3(0, 0.4f, 1));
        a->setLookAtWeight(0.5f);
    }
    // This promise is what lets the animator leave the pose unwritten after calling the handler;
    // the last test checks it through poseOwed.
    bool goalsIgnorePose() const override { return true; }
};

// Says nothing about what it reads: the animator must write the pose before calling it.
struct PoseReadingGoals : Behaviour, AnimatorIKHandler {
    ENGINE_TYPE(PoseReadingGoals)
    void onAnimatorIK(int) override {}
};

// Runs a callback in its update on chosen frames: after the carrier moved, before the animator.
struct MidFrame : Behaviour {
    ENGINE_TYPE(MidFrame)
    std::function<void(int)> atFrame;
    void update() override {
        // The callback is empty until a row sets it, so the first seven frames pass without a read
        // from here.
        if (atFrame) atFrame(Time::frameCount);
    }
};

// One scene per run. Carrier holds Grip and Rig; under Rig come root, then Head and the chain A,
// B, C, Glove. The pointers refer to objects in the app's scene and are good only while those
// exist.
struct World {
    App app;
    SceneObject* carrier = nullptr;
    SceneObject* rig = nullptr;
    Transform* a = nullptr;
    Transform* c = nullptr;
    Animator* anim = nullptr;
    MidFrame* mid = nullptr;

    World() {
        Scene& s = app.scene();
        carrier = &s.createObject("Carrier");
        carrier->addComponent<Carry>();
        mid = &s.createObject("Mid").addComponent<MidFrame>();
        Transform& grip = s.createObject("Grip", &carrier->transform()).transform();
        grip.setLocalPosition(Vec3(0.25f, 0.45f, 0.35f));
        grip.setLocalEulerAngles(Vec3(10, 30, 0));
        rig = &s.createObject("Rig", &carrier->transform());
        rig->transform().setLocalPosition(Vec3(0, 0.8f, 0));
        Transform& root = s.createObject("root", &rig->transform()).transform();
        a = &s.createObject("A", &root).transform();
        Transform& b = s.createObject("B", a).transform();
        b.setLocalPosition(Vec3(0, -0.3f, 0));
        c = &s.createObject("C", &b).transform();
        c->setLocalPosition(Vec3(0, -0.3f, 0));
        // Glove has no track and no place in the limb, so its world values are right only if the
        // bones above it are.
        s.createObject("Glove", c).transform().setLocalPosition(Vec3(0, -0.05f, 0.02f));
        s.createObject("Head", &root).transform().setLocalPosition(Vec3(0, 0.5f, 0));
        auto ctrl = std::make_shared<AnimatorController>();
        ctrl->name = "defer.controller.json";
        // The arm is two bones of 0.3, so it reaches 0.6. With A at the rig's origin the grip lies
        // (0.25, -0.35, 0.35) away, about 0.55, which the hand can reach.
        ctrl->limbs[int(AvatarIKGoal::RightHand)] = {"root/A", "root/A/B", "root/A/B/C", Vec3(0, 0, -1)};
        ctrl->head = "root/Head";
        AnimatorLayer l;
        l.ikPass = true;
        // A run plays ten frames of 0.02 s, 0.2 s in all, so it stays before the key at 0.35 and
        // does not reach the loop point.
        l.motion.children.push_back({clipOf(R"({"length": 0.7, "loop": true, "tracks": [
            {"bone": "root/A", "rotations": [{"time": 0, "euler": [0, -20, 5]}, {"time": 0.35, "euler": [15, 40, 0]},
                                             {"time": 0.7, "euler": [0, -20, 5]}]},
            {"bone": "root", "positions": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.7, "value": [0, 0.1, 0.05]}]}]})"),
                                     "sway", 0, Vec2(0)});
        ctrl->layers = {l};
        anim = &rig->addComponent<Animator>();
        anim->controller = ctrl;
        rig->addComponent<GripGoals>().grip = &grip;
    }
    std::vector<float> seen;

    void frames(int n) {
        for (int i = 0; i < n; ++i) app.frame(0.02);
    }
    // Reading is also the trigger: asking a bone for its values makes an owed pose get written.
    // Each call adds 17 floats, three vectors of 3 and two quaternions of 4, so a read made in one
    // run and not the other shows up as a different length.
    void note(const Transform& t) {
        for (const Vec3& v : {t.localPosition(), t.position(), t.localScale()}) seen.insert(seen.end(), {v.x, v.y, v.z});
        for (const Quat& q : {t.localRotation(), t.rotation()}) seen.insert(seen.end(), {q.x, q.y, q.z, q.w});
    }
    // Every transform's local and world values, in the scene's order.
    void noteAll() {
        app.scene().visitAll([&](SceneObject& o) {
            note(o.transform());
            return true;
        });
    }
};

// Comparing bytes tells 0 from -0 and lets a NaN equal the same NaN, which == on floats would not;
// the row with the NaN scale needs that. The sizes are compared first, so memcmp stays inside both
// arrays.
bool sameBits(const std::vector<float>& x, const std::vector<float>& y) {
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(float)) == 0;
}

TEST(AnimatorDeferTest, EveryWayOfMeetingAnOwedPoseSeesTheEagerValues) {
    struct Row {
        const char* what;
        std::function<void(World&)> act;  // after 7 frames; then 3 more, and everything noted
        // False in the first row because noting everything right after the act would write the
        // owed pose and end the stretch without reads.
        bool noteNow = true;              // everything noted right after the act too
    } rows[] = {
        {"read after frames nobody looked at", [](World&) {}, false},
        {"a bone read mid-frame, after the chain above moved",
         [](World& w) { w.mid->atFrame = [&w](int) { w.note(*w.c); }; }},
        {"a bone read on every other frame",
         [](World& w) { w.mid->atFrame = [&w](int f) { if (f % 2) w.note(*w.a); }; }},
        {"a bone written while its pose is owed: the write holds",
         [](World& w) {
             // Carry sets the position again in the next update, so this move counts only for what
             // is read before then, which is the noting right after the act.
             w.carrier->transform().setPosition(Vec3(4, 0, 1));
             w.a->setLocalEulerAngles(Vec3(0, 70, 0));
         }},
        {"a child made under a bone, read first", [](World& w) {
             w.carrier->transform().setPosition(Vec3(-2, 1, 0));
             // The new object is no bone of the controller, yet its world position hangs on C and
             // everything above it, so reading it has to bring the pose up to date first.
             w.note(w.app.scene().createObject("Late", w.c).transform());
         }},
        {"the skeleton moved to another parent", [](World& w) {
             w.carrier->transform().setPosition(Vec3(0, 3, 0));
             Transform& other = w.app.scene().createObject("Other").transform();
             other.setPosition(Vec3(1, 2, 3));
             // From here on the rig no longer follows the carrier while the grip still does, so
             // the goals shift relative to the arm from frame to frame.
             w.rig->transform().setParent(&other);
         }},
        {"a bone moved out of the skeleton, read first", [](World& w) {
             w.carrier->transform().setPosition(Vec3(0, -1, 2));
             // C leaves the path root/A/B/C that the controller names. The callback then reads it
             // in each of the three remaining frames, between the carrier's move and the animator.
             w.c->setParent(&w.carrier->transform());
             w.mid->atFrame = [&w](int) { w.note(*w.c); };
         }},
        {"the animator removed", [](World& w) {
             w.carrier->transform().setPosition(Vec3(5, 5, 5));
             // The pointer must not be used after this; the remaining steps walk transforms only.
             w.app.scene().destroy(*w.anim);
         },
         false},
        {"the chain above gone NaN: the last good pose is the one owed",
         [](World& w) { w.carrier->transform().setLocalScale(Vec3(NAN)); }, false},
        {"the goals changed from outside", [](World& w) {
             w.carrier->transform().setPosition(Vec3(1, 0, 0));
             // GripGoals sets this weight back to 1 whenever it is called, so 0.25 matters only
             // until its next call.
             w.anim->setIKPositionWeight(AvatarIKGoal::RightHand, 0.25f);
         }},
    };
    for (const Row& r : rows) {
        std::vector<float> seen[2];
        for (bool defer : {false, true}) {
            // A static switch, so it is set before the World is built. It indexes the results too:
            // seen[0] is the eager run, seen[1] the deferred one. The loop leaves it true.
            Animator::deferPoses = defer;
            // Carry and the odd-frame row both use the frame count; without the reset the second
            // run would start at a later frame and differ everywhere.
            Time::reset();
            World w;
            w.frames(7);
            r.act(w);
            if (r.noteNow) w.noteAll();
            w.frames(3);
            w.noteAll();
            seen[defer] = w.seen;
        }
        EXPECT_TRUE(sameBits(seen[0], seen[1])) << r.what;
    }
}

TEST(AnimatorDeferTest, NothingReadMeansNothingWrittenUntilABoneIsAskedFor) {
    struct Row {
        bool ignoresPose;  // the IK handler's word
        bool owed;         // a frame later, with nothing read
    } rows[] = {{true, true}, {false, false}};
    for (const Row& r : rows) {
        World w;
        // GripGoals stays on the rig beside it, so this row shows that one handler without the
        // promise is enough to have the pose written within the frame.
        if (!r.ignoresPose) w.rig->addComponent<PoseReadingGoals>();
        w.frames(2);
        EXPECT_EQ(w.anim->poseOwed(), r.owed) << r.ignoresPose;
        (void)w.c->object().transform().position();
        // One world read of a single bone settles the pose; in the second row nothing was owed,
        // and the read must not change that.
        EXPECT_FALSE(w.anim->poseOwed());
    }
}

}  // namespace
}  // namespace engine
