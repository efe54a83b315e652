#pragma once
// Plays an AnimatorController on the skeleton below its object: bones are the scene objects
// the controller's clips name by path ("root/Hips/Spine"). Every frame, after the frame updates
// (in lateUpdate), it samples each layer's motion, blends the layers (override or additive, with
// weights and bone masks), writes the local rotations, then runs the IK pass: the IK handlers
// on the same object set goals (AnimatorIKHandler), and the hand and foot goals are solved by
// analytic two-bone IK, the head turned to the look-at point.
//
// Evaluation allocates nothing: every buffer is sized when the skeleton is bound (first frame,
// or a call to rebind()). Bones the controller names that the skeleton lacks are reported once
// and skipped; a frame whose result is not finite keeps the last good pose.
//
// Deferred poses: what a frame writes to the bones is a pure function of that frame's playheads,
// weights, goals and the pose of the chain above the animator's object. When every IK handler
// says its goals do not read the pose, lateUpdate advances the clocks, collects the goals and
// records that chain, and the bones are written only when something first reads or writes a
// transform below the animator (the renderer, a ragdoll taking the pose, a scenario check), with
// the chain put back as it was for that moment. A headless ride that looks at no bone never
// samples a clip. The values are the very ones an eager evaluation writes. Pitfall: the last good
// pose a frame that is not finite falls back on must have been written, so a frame whose chain or
// goals are not finite or lie beyond kDeferLimit is evaluated at once, and a chain gone bad first
// writes the pose still owed. (Goals beyond about 1e19 m, the only other way to a pose that is not
// finite, set right after deferred frames, would fall back on an older pose.)
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"
#include "engine/math/Math.h"

namespace engine {

class Transform;

// Implemented by behaviours that set IK goals; called by the Animator on their object during
// its IK pass, once per layer that has the pass enabled.
class AnimatorIKHandler {
public:
    virtual ~AnimatorIKHandler() = default;
    virtual void onAnimatorIK(int layerIndex) = 0;
    // True when onAnimatorIK reads nothing the animator moves (no bone, nothing below one): it
    // may then run before the sampled pose is written, and the pose can be left until read.
    virtual bool goalsIgnorePose() const { return false; }
};

// Which clock the animator follows: the game's scaled time (slows and stops with the time scale),
// or real time (a celebration that keeps dancing behind a slowed or paused game).
enum class AnimatorUpdateMode { Normal = 0, UnscaledTime = 1 };
ENGINE_ENUM(AnimatorUpdateMode, Normal, UnscaledTime)

class Animator : public Behaviour {
public:
    ENGINE_TYPE(Animator)

    std::shared_ptr<AnimatorController> controller;
    float speed = 1.0f;  // playback rate of every layer; negative values play as 0
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

    // --- parameters and layers (unknown names and indices are ignored; reads give 0) ---
    void setFloat(std::string_view name, float value);
    float getFloat(std::string_view name) const;
    void SetFloat(std::string name, float value) { setFloat(name, value); }  // for content and scenarios
    float GetFloat(std::string name) const { return getFloat(name); }
    int layerCount() const { return static_cast<int>(layerWeights_.size()); }
    void setLayerWeight(int layer, float weight);  // clamped to [0, 1]
    float getLayerWeight(int layer) const;

    // --- IK goals (world space); weights persist until changed ---
    void setIKPositionWeight(AvatarIKGoal goal, float weight);
    void setIKRotationWeight(AvatarIKGoal goal, float weight);
    void setIKPosition(AvatarIKGoal goal, const Vec3& worldPosition);
    void setIKRotation(AvatarIKGoal goal, const Quat& worldRotation);
    float getIKPositionWeight(AvatarIKGoal goal) const { return goals_[int(goal)].positionWeight; }
    float getIKRotationWeight(AvatarIKGoal goal) const { return goals_[int(goal)].rotationWeight; }
    Vec3 getIKPosition(AvatarIKGoal goal) const { return goals_[int(goal)].position; }
    void setLookAtPosition(const Vec3& worldPosition);
    void setLookAtWeight(float weight);
    float lookAtWeight() const { return lookAtWeight_; }

    // One evaluation step of `dt` seconds, written to the bones at once; lateUpdate does the same
    // with the frame time of its clock, deferring the writing where it can.
    void evaluate(float dt);
    // True while a recorded pose is not yet written to the bones (reading any of them writes it).
    bool poseOwed() const { return deferred_.owed; }
    // Resolves the bones again (after the skeleton below changed).
    void rebind();
    bool bound() const { return bound_; }
    Transform* bone(std::string_view path) const;  // a bound bone, or null

    void awake() override;
    void lateUpdate() override;
    void onDestroy() override;

    static constexpr float kDeferLimit = 1e5f;  // (m) larger or non-finite inputs are evaluated at once
    // False: every animator writes its bones in its lateUpdate, for comparing the two.
    static inline bool deferPoses = true;

    template <class V> void reflect(V& v) {
        v.field("controller", controller);
        v.field("speed", speed);
        v.field("updateMode", updateMode);
        v.method("SetFloat", &Animator::SetFloat);
        v.method("GetFloat", &Animator::GetFloat);
        v.method("SetLayerWeight", &Animator::setLayerWeight);
        v.method("GetLayerWeight", &Animator::getLayerWeight);
    }

private:
    struct Goal {
        float positionWeight = 0, rotationWeight = 0;
        Vec3 position{0.0f};
        Quat rotation{1, 0, 0, 0};
        int upper = -1, lower = -1, end = -1;  // bone indices; -1: not available
        Vec3 pole{0, 0, 1};
    };
    struct LayerChild {
        const AnimationClip* clip = nullptr;
        std::vector<int16_t> trackOfBone;  // per bone: track index in the clip, or -1
        float time = 0;                    // (s) clip time this frame
    };
    struct LayerState {
        std::vector<LayerChild> children;
        std::vector<float> weights;    // per child, this frame
        std::vector<uint8_t> affects;  // per bone: some child animates it and the mask lets it
        float phase = 0;               // normalised playhead, 0 .. 1
        float weight = 0;              // the layer's weight this frame
    };

    void bind();
    void ensureBound();  // binds again when the controller was swapped
    void childWeights(const Motion& m, LayerState& ls) const;
    void advance(float dt);      // playheads and this frame's weights
    void samplePose();           // samples and blends the layers into the bones
    bool callIKHandlers();       // false when no layer has the IK pass
    void finishPose(bool ik);    // bends the limbs and head; keeps the last good pose
    void sampleLayer(int layer, LayerState& ls);
    // --- deferring ---
    bool canDefer();
    bool markBones();        // claims the transforms below for deferring; false when another owner has some
    void unmarkBones();
    bool recordChain();      // false when the frame's inputs are not tame enough to defer
    bool chainTame() const;  // the chain above holds finite values within kDeferLimit
    void settle();
    void release();
    void settleBeforeChange() {
        if (deferred_.owed) settle();
    }
    void solveLimb(Goal& g);
    void solveLookAt();
    bool poseFinite() const;

    bool bound_ = false;
    std::shared_ptr<AnimatorController> boundController_;
    std::vector<Transform*> bones_;
    std::vector<const std::string*> bonePaths_;
    std::vector<Quat> restRot_, poseRot_, layerRot_, goodRot_;
    std::vector<Vec3> restPos_, posePos_, layerPos_, goodPos_;
    std::vector<uint8_t> hasPos_;  // per bone: some track moves it
    std::vector<LayerState> layers_;
    std::vector<float> params_;
    std::vector<float> layerWeights_;
    struct IKHandler {
        Ref<Behaviour> behaviour;  // tells whether it is still alive
        AnimatorIKHandler* handler = nullptr;
    };
    std::vector<IKHandler> ikHandlers_;  // behaviours on this object that are AnimatorIKHandlers
    Goal goals_[kIKGoalCount];
    int head_ = -1;
    Vec3 lookAt_{0.0f};
    float lookAtWeight_ = 0;
    bool warnedNonFinite_ = false;

    struct ChainLink {
        Transform* transform = nullptr;
        LocalPose pose;
        bool swapped = false;  // holds the current values while a settle runs on the recorded ones
    };
    std::vector<ChainLink> chain_;  // the animator's object and everything above it, as recorded
    bool marked_ = false;           // the transforms below point at this animator
    bool deferrable_ = true;        // cleared for good when another owner takes the subtree
    bool owedIK_ = false;           // the owed pose runs the IK pass
    // What the transforms below point at. A member rather than a second base: a second base makes
    // every getComponent<Animator>() cast a slower one.
    struct Deferred final : DeferredPose {
        explicit Deferred(Animator* a) : animator(a) {}
        Deferred(const Deferred&) = delete;
        Deferred& operator=(const Deferred&) = delete;
        Animator* animator;
        void settle() override { animator->settle(); }
        void release() override { animator->release(); }
    };
    Deferred deferred_{this};
};

// Registers Animator and the clip and controller loaders with the content loader.
void registerAnimComponents();

}  // namespace engine
