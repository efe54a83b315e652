/*
 * Turns a controller's clips into bone transforms once per frame and can put off writing them
 * until something needs them. bind() resolves bone paths to indices and sizes the buffers that all
 * later steps share. A frame then runs in a fixed order: advance() moves the playheads and freezes
 * the weights, samplePose() blends the layers up from the rest pose into the bones, and
 * finishPose() applies IK and checks the result. When lateUpdate() defers, it keeps the inputs of
 * the last two steps and settle() replays them later. Anything that changes those inputs therefore
 * has to settle the owed pose first.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/Assets.h"
#include "engine/core/FileRead.h"
#include "engine/core/GlobalState.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

constexpr float kMinBoneLength = 1e-4f;   // (m) shorter limb segments cannot be bent
constexpr float kLookAtMaxAngle = 75.0f;  // (degrees) the head turns no further than this

bool finite(const Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The character after the prefix must end a path segment: "root/Hips" covers "root/Hips" and
// "root/Hips/Spine" but not "root/HipsLeft".
bool underPrefix(const std::string& path, const std::string& prefix) {
    return path.size() >= prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
           (path.size() == prefix.size() || path[prefix.size()] == '/');
}

// Adds q into a running weighted sum on the same hemisphere as the sum so far.
void accumulate(Quat& sum, const Quat& q, float w) {
    // q and -q are the same rotation, so a term facing away from the sum is added negated;
    // otherwise two nearly equal rotations of opposite sign would cancel. The first term meets a
    // zero sum, whose dot product is 0, and goes in unchanged.
    const float s = glm::dot(sum, q) < 0 ? -w : w;
    sum.x += q.x * s;
    sum.y += q.y * s;
    sum.z += q.z * s;
    sum.w += q.w * s;
}

// A sum with no contributions, or one whose terms cancelled, has almost no length and no direction
// to normalise, so the caller names the rotation to use instead.
Quat normalizedOr(const Quat& q, const Quat& fallback) {
    const float len = std::sqrt(glm::dot(q, q));
    return len > 1e-8f ? q / len : fallback;
}

// Rotation taking direction a onto direction b (both non-zero), by the shorter arc.
Quat fromTo(const Vec3& a, const Vec3& b) {
    const Vec3 na = glm::normalize(a), nb = glm::normalize(b);
    const float d = glm::dot(na, nb);
    if (d > 1.0f - 1e-7f) return Quat(1, 0, 0, 0);
    // Opposite directions leave the turning axis open, so any perpendicular one will do. The cross
    // product with X gives one unless a lies along X itself, where Y takes over.
    if (d < -1.0f + 1e-7f) {
        Vec3 axis = glm::cross(Vec3(1, 0, 0), na);
        if (glm::dot(axis, axis) < 1e-8f) axis = glm::cross(Vec3(0, 1, 0), na);
        return glm::angleAxis(math::kPi, glm::normalize(axis));
    }
    return glm::rotation(na, nb);
}

}  // namespace

// --- parameters, layers, goals -----------------------------------------------------------------

void Animator::ensureBound() {
    // controller is a public field that can be swapped at any time, so comparing it with the one
    // last bound is how a swap is noticed.
    if (!bound_ || boundController_ != controller) rebind();
}

// Binding comes first because bind() refills params_ with the defaults, which would wipe a value
// stored before it. An owed pose need not be settled for the new value: the parameters are read in
// advance(), which has already turned them into child weights for that pose.
void Animator::setFloat(std::string_view name, float value) {
    ensureBound();
    if (!controller || !std::isfinite(value)) return;
    const int i = controller->parameterIndex(name);
    if (i >= 0 && i < static_cast<int>(params_.size())) params_[static_cast<size_t>(i)] = value;
}

// Being const, this cannot bind. Before the first bind params_ is empty, so the result is 0 rather
// than the parameter's default.
float Animator::getFloat(std::string_view name) const {
    if (!controller) return 0;
    const int i = controller->parameterIndex(name);
    return i >= 0 && i < static_cast<int>(params_.size()) ? params_[static_cast<size_t>(i)] : 0.0f;
}

// No settling is needed here for the weight itself, since advance() copied this frame's value into
// LayerState::weight and an owed pose uses that copy.
void Animator::setLayerWeight(int layer, float weight) {
    ensureBound();
    if (layer <= 0 || layer >= layerCount() || !std::isfinite(weight)) return;  // layer 0 stays at 1
    layerWeights_[static_cast<size_t>(layer)] = math::clamp01(weight);
}

float Animator::getLayerWeight(int layer) const {
    return layer >= 0 && layer < layerCount() ? layerWeights_[static_cast<size_t>(layer)] : 0.0f;
}

// The goal setters settle first because finishPose() reads goals_ and the look-at fields directly.
// An owed pose written after the change would be bent towards the new goal instead of the one its
// frame had.
void Animator::setIKPositionWeight(AvatarIKGoal goal, float weight) {
    settleBeforeChange();
    if (std::isfinite(weight)) goals_[int(goal)].positionWeight = math::clamp01(weight);
}
void Animator::setIKRotationWeight(AvatarIKGoal goal, float weight) {
    settleBeforeChange();
    if (std::isfinite(weight)) goals_[int(goal)].rotationWeight = math::clamp01(weight);
}
void Animator::setIKPosition(AvatarIKGoal goal, const Vec3& p) {
    settleBeforeChange();
    if (finite(p)) goals_[int(goal)].position = p;
}
void Animator::setIKRotation(AvatarIKGoal goal, const Quat& q) {
    settleBeforeChange();
    // A quaternion of almost no length cannot be normalised, so it is ignored and the earlier goal
    // rotation stays.
    if (finite(q) && glm::dot(q, q) > 1e-8f) goals_[int(goal)].rotation = glm::normalize(q);
}
void Animator::setLookAtPosition(const Vec3& p) {
    settleBeforeChange();
    if (finite(p)) lookAt_ = p;
}
void Animator::setLookAtWeight(float weight) {
    settleBeforeChange();
    if (std::isfinite(weight)) lookAtWeight_ = math::clamp01(weight);
}

Transform* Animator::bone(std::string_view path) const {
    for (size_t i = 0; i < bones_.size(); ++i)
        if (*bonePaths_[i] == path) return bones_[i];
    return nullptr;
}

// --- binding -----------------------------------------------------------------------------------

void Animator::awake() { bind(); }

void Animator::rebind() {
    // A newly bound bone takes the pose it holds as its rest: the owed one, as if written.
    settleBeforeChange();
    // The mark is dropped here and not renewed by bind(); canDefer() sets it again on the next
    // frame that may defer.
    unmarkBones();
    bound_ = false;
    bind();
}

// The transforms refer to deferred_, a member of this object, so the owed pose is written and the
// reference removed before the object goes away.
void Animator::onDestroy() {
    settleBeforeChange();
    unmarkBones();
}

// Everything derived from the controller is rebuilt here, so parameters and layer weights return
// to their defaults, while goal positions and weights survive. Without a controller the bone list
// stays empty, which evaluate() and canDefer() take as nothing to do.
void Animator::bind() {
    bound_ = true;
    boundController_ = controller;
    // A bone bound before keeps the rest pose it had then, not the animated pose it holds now.
    std::vector<Transform*> oldBones = std::move(bones_);
    std::vector<Quat> oldRot = std::move(restRot_);
    std::vector<Vec3> oldPos = std::move(restPos_);
    bones_.clear();
    bonePaths_.clear();
    layers_.clear();
    ikHandlers_.clear();
    for (Goal& g : goals_) g.upper = g.lower = g.end = -1;
    head_ = -1;
    params_.clear();
    layerWeights_.clear();
    if (!controller) return;
    const AnimatorController& c = *controller;
    for (const AnimatorParameter& p : c.parameters) params_.push_back(p.defaultValue);
    for (const AnimatorLayer& l : c.layers) layerWeights_.push_back(l.defaultWeight);
    if (!layerWeights_.empty()) layerWeights_[0] = 1;

    // Every path any clip or limb names becomes a bone, once; missing ones are reported once.
    std::vector<std::string> missing;
    // Returns the index of a bone, adding it on first sight, or -1. A path that failed is
    // remembered in missing, so ten clips naming the same absent bone give one warning.
    auto boneIndex = [&](const std::string& path) -> int {
        for (size_t i = 0; i < bones_.size(); ++i)
            if (*bonePaths_[i] == path) return static_cast<int>(i);
        if (std::find(missing.begin(), missing.end(), path) != missing.end()) return -1;
        Transform* t = path.empty() ? nullptr : transform().find(path);
        if (!t) {
            missing.push_back(path);
            log::warning("Animator on '{}': controller '{}' animates bone '{}', which the skeleton lacks",
                         object().name, c.name, path);
            return -1;
        }
        bones_.push_back(t);
        // The pointer refers to a string inside the bound controller's data, so it holds only as
        // long as that data stays in place; boundController_ keeps the controller alive for this.
        bonePaths_.push_back(&path);
        return static_cast<int>(bones_.size()) - 1;
    };
    for (const AnimatorLayer& l : c.layers)
        for (const BlendChild& ch : l.motion.children)
            for (const BoneTrack& tr : ch.clip->tracks) boneIndex(tr.bone);
    for (int g = 0; g < kIKGoalCount; ++g) {
        const AvatarLimb& L = c.limbs[g];
        // A limb with no paths at all is simply unused and passes without a warning. One with a
        // missing joint keeps -1 there, and solveLimb() skips it.
        if (L.upper.empty() && L.lower.empty() && L.end.empty()) continue;
        goals_[g].upper = boneIndex(L.upper);
        goals_[g].lower = boneIndex(L.lower);
        goals_[g].end = boneIndex(L.end);
        goals_[g].pole = L.pole;
    }
    if (!c.head.empty()) head_ = boneIndex(c.head);

    const size_t n = bones_.size();
    restRot_.resize(n);
    restPos_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        restRot_[i] = bones_[i]->localRotation();
        restPos_[i] = bones_[i]->localPosition();
        for (size_t k = 0; k < oldBones.size() && k < oldRot.size(); ++k)
            if (oldBones[k] == bones_[i]) {
                restRot_[i] = oldRot[k];
                restPos_[i] = oldPos[k];
            }
    }
    chain_.reserve(8);
    // Starting the last good pose at rest gives finishPose() something to fall back on even if the
    // very first frame is not finite.
    poseRot_ = layerRot_ = goodRot_ = restRot_;
    posePos_ = layerPos_ = goodPos_ = restPos_;
    hasPos_.assign(n, 0);

    layers_.resize(c.layers.size());
    for (size_t li = 0; li < c.layers.size(); ++li) {
        const AnimatorLayer& l = c.layers[li];
        LayerState& ls = layers_[li];
        ls.affects.assign(n, 0);
        ls.weights.assign(l.motion.children.size(), 0.0f);
        for (const BlendChild& ch : l.motion.children) {
            LayerChild lc;
            lc.clip = ch.clip.get();
            lc.trackOfBone.assign(n, -1);
            for (size_t t = 0; t < ch.clip->tracks.size(); ++t) {
                const BoneTrack& tr = ch.clip->tracks[t];
                for (size_t b = 0; b < n; ++b)
                    if (*bonePaths_[b] == tr.bone) {
                        lc.trackOfBone[b] = static_cast<int16_t>(t);
                        // An empty mask lets all bones through. hasPos_ is set whatever the mask
                        // says, since it is shared by all layers and tells samplePose() which
                        // bones get a local position written.
                        bool masked = l.mask.empty();
                        for (const std::string& m : l.mask) masked = masked || underPrefix(tr.bone, m);
                        if (masked) ls.affects[b] = 1;
                        if (!tr.positions.empty()) hasPos_[b] = 1;
                    }
            }
            ls.children.push_back(std::move(lc));
        }
    }
    // Handlers are gathered only here, so one added to the object later is not called until the
    // next bind. The Ref is kept beside the raw handler pointer so that callIKHandlers() can check
    // it before using that pointer.
    for (const auto& comp : object().components())
        if (auto* b = dynamic_cast<Behaviour*>(comp.get()); b && b != this)
            if (auto* h = dynamic_cast<AnimatorIKHandler*>(b)) ikHandlers_.push_back({Ref<Behaviour>(b), h});
}

// --- evaluation --------------------------------------------------------------------------------

void Animator::lateUpdate() {
    const float dt = updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime;
    // A chain gone bad (a bike that went NaN) may give a pose that is not finite, which falls back
    // on the last one written: write the owed one first, as an eager animator would have.
    if (deferred_.owed && !chainTame()) settle();
    if (!canDefer()) {
        evaluate(dt);
        return;
    }
    // The pose owed from the last frame is never looked at now: this frame's replaces it whole.
    deferred_.owed = false;
    advance(dt);
    // This runs before any bone is written, which canDefer() allowed because the active handlers
    // do not read the pose. With owed already cleared, the goal setters they call do not trigger a
    // settle.
    owedIK_ = callIKHandlers();
    if (recordChain()) {
        deferred_.owed = true;
        return;
    }
    // The inputs were not fit for deferring, so the pose is written now. evaluate() cannot be
    // called here: the playheads have advanced and the handlers have run, and both would happen
    // twice.
    samplePose();
    finishPose(owedIK_);
}

// Shares the layer out between its children, with weights that add up to 1 for a single clip,
// between thresholds and in the 2D blend. A motion without a parameter index reads 0.
void Animator::childWeights(const Motion& m, LayerState& ls) const {
    const size_t n = ls.children.size();
    std::fill(ls.weights.begin(), ls.weights.end(), 0.0f);
    if (n == 0) return;
    if (m.kind == Motion::Kind::Clip || n == 1) {
        ls.weights[0] = 1;
        return;
    }
    const auto& children = m.children;
    const float x = m.paramX >= 0 ? params_[static_cast<size_t>(m.paramX)] : 0.0f;
    if (m.kind == Motion::Kind::Blend1D) {
        // Thresholds are sorted: linear between the two neighbours, held beyond the ends.
        if (x <= children.front().threshold) {
            ls.weights.front() = 1;
            return;
        }
        if (x >= children.back().threshold) {
            ls.weights.back() = 1;
            return;
        }
        for (size_t i = 0; i + 1 < n; ++i) {
            const float a = children[i].threshold, b = children[i + 1].threshold;
            if (x >= a && x <= b) {
                // With thresholds 2 and 6 and x at 3, f is 0.25 and the children get 0.75 and
                // 0.25. Two equal thresholds take f as 0 instead of dividing by zero.
                const float f = b > a ? (x - a) / (b - a) : 0.0f;
                ls.weights[i] = 1 - f;
                ls.weights[i + 1] = f;
                return;
            }
        }
        return;
    }
    // 2D: gradient band interpolation (freeform cartesian). Each child's influence falls from 1
    // at its own position to 0 at every other child's, and the influences are normalised.
    const Vec2 p(x, m.paramY >= 0 ? params_[static_cast<size_t>(m.paramY)] : 0.0f);
    float total = 0;
    for (size_t i = 0; i < n; ++i) {
        float w = 1;
        const Vec2 pi = children[i].position;
        for (size_t j = 0; j < n && w > 0; ++j) {
            if (i == j) continue;
            const Vec2 d = children[j].position - pi;
            const float len2 = glm::dot(d, d);
            // Two children at the same position give no direction to fade along, so neither
            // reduces the other and they share the weight.
            if (len2 < 1e-12f) continue;
            // For children at (0, 0) and (2, 0) and p at (0.5, 0), the first gets 1 - 1/4 = 0.75
            // and the second 1 - 3/4 = 0.25. The smallest result over all other children counts.
            w = std::min(w, math::clamp01(1.0f - glm::dot(p - pi, d) / len2));
        }
        ls.weights[i] = w;
        total += w;
    }
    // If all influences come out as 0 there is nothing to normalise, so the first child plays
    // alone.
    if (total > 0)
        for (float& w : ls.weights) w /= total;
    else ls.weights[0] = 1;
}

// Expects this frame's child weights in ls.weights (evaluate computes them for the playhead).
void Animator::sampleLayer(int li, LayerState& ls) {
    const AnimatorLayer& l = boundController_->layers[static_cast<size_t>(li)];
    // One phase drives clips of different lengths: at 0.25, a 1 s clip is read at 0.25 s and a 2 s
    // clip at 0.5 s, so both are a quarter through.
    for (LayerChild& ch : ls.children) ch.time = ch.clip->wrap(ls.phase * ch.clip->length);
    const size_t nb = bones_.size();
    const bool additive = l.blending == LayerBlending::Additive;
    for (size_t b = 0; b < nb; ++b) {
        if (!ls.affects[b]) continue;
        Quat sum(0, 0, 0, 0);
        Vec3 pos(0.0f);
        float posWeight = 0;
        for (size_t c = 0; c < ls.children.size(); ++c) {
            const float w = ls.weights[c];
            if (w <= 0) continue;
            const LayerChild& ch = ls.children[c];
            const int t = ch.trackOfBone[b];
            const float time = ch.time;
            if (t < 0) {
                // This child leaves the bone alone: rest pose (no change for an additive layer).
                accumulate(sum, additive ? Quat(1, 0, 0, 0) : restRot_[b], w);
                continue;
            }
            const BoneTrack& tr = ch.clip->tracks[static_cast<size_t>(t)];
            Quat q = tr.sampleRotation(time);
            // A track may hold positions only and then gives the rest rotation, or no change when
            // additive. With keys, an additive layer takes the difference from the track's first
            // key, so a clip standing at that key adds nothing.
            if (tr.rotations.empty()) q = additive ? Quat(1, 0, 0, 0) : restRot_[b];
            else if (additive) q = glm::inverse(tr.rotations.front().value) * q;
            accumulate(sum, q, w);
            if (!tr.positions.empty()) {
                const Vec3 v = tr.samplePosition(time);
                pos += (additive ? v - tr.positions.front().value : v) * w;
                posWeight += w;
            }
        }
        // The fallback is the pose built by the layers below, so blending towards it in
        // samplePose() leaves the bone as it was.
        layerRot_[b] = normalizedOr(sum, additive ? Quat(1, 0, 0, 0) : poseRot_[b]);
        layerPos_[b] = posWeight > 0 ? pos / posWeight : (additive ? Vec3(0.0f) : posePos_[b]);
        // Children without position keys add nothing to posWeight. If only a child of weight 0.25
        // moves the bone, it goes a quarter of the way from the pose below to that child's
        // position.
        if (posWeight > 0 && posWeight < 1 && !additive)
            layerPos_[b] = math::lerp(posePos_[b], layerPos_[b], posWeight);
    }
}

void Animator::evaluate(float dt) {
    ensureBound();
    if (!controller || bones_.empty()) return;
    deferred_.owed = false;  // every bone is written again below
    advance(dt);
    samplePose();
    // The handlers run after samplePose() has written the bones, so those that read the pose see
    // this frame's. Limbs are bent only once the goals are set.
    finishPose(callIKHandlers());
}

void Animator::advance(float dt) {
    // A negative or non-finite dt, or a negative speed, holds the playheads still, but the weights
    // below are still refreshed.
    const float step = std::isfinite(dt) && dt > 0 ? dt * std::max(speed, 0.0f) : 0.0f;
    for (size_t li = 0; li < layers_.size(); ++li) {
        LayerState& ls = layers_[li];
        const AnimatorLayer& l = boundController_->layers[li];
        // The playhead runs as a fraction of the blended length, so blended clips stay in step.
        childWeights(l.motion, ls);
        float length = 0;
        bool loop = false;
        for (size_t c = 0; c < ls.children.size(); ++c) {
            // Clips of 1 s and 2 s at weights 0.75 and 0.25 give a length of 1.25 s, so a step of
            // 0.25 s moves the phase by 0.2.
            length += ls.weights[c] * ls.children[c].clip->length;
            loop = loop || (ls.weights[c] > 0 && ls.children[c].clip->loop);
        }
        if (length > 0 && step > 0) {
            ls.phase += step / length;
            // One contributing clip that loops makes the whole layer loop: a phase of 1.1 wraps to
            // 0.1. Without one it stops at 1, the end of the clips.
            ls.phase = loop ? ls.phase - std::floor(ls.phase) : std::min(ls.phase, 1.0f);
        }
        ls.weight = li == 0 ? 1.0f : layerWeights_[li];
    }
}

void Animator::samplePose() {
    const size_t nb = bones_.size();
    for (size_t b = 0; b < nb; ++b) {
        // Each frame starts over from rest, so additive layers do not pile up from one frame to
        // the next.
        poseRot_[b] = restRot_[b];
        posePos_[b] = restPos_[b];
    }
    for (size_t li = 0; li < layers_.size(); ++li) {
        LayerState& ls = layers_[li];
        const AnimatorLayer& l = boundController_->layers[li];
        const float w = ls.weight;
        if (w <= 0 || ls.children.empty()) continue;
        sampleLayer(static_cast<int>(li), ls);
        for (size_t b = 0; b < nb; ++b) {
            if (!ls.affects[b]) continue;
            if (l.blending == LayerBlending::Additive) {
                // The additive turn is scaled by slerp from identity and multiplied on the right,
                // so it acts in the bone's own frame as the layers below left it. Layer order
                // therefore matters.
                poseRot_[b] = poseRot_[b] * glm::slerp(Quat(1, 0, 0, 0), layerRot_[b], w);
                if (hasPos_[b]) posePos_[b] += layerPos_[b] * w;
            } else {
                poseRot_[b] = glm::slerp(poseRot_[b], layerRot_[b], w);
                if (hasPos_[b]) posePos_[b] = math::lerp(posePos_[b], layerPos_[b], w);
            }
        }
    }
    for (size_t b = 0; b < nb; ++b) {
        bones_[b]->setLocalRotation(poseRot_[b]);
        // Bones that no track moves keep whatever local position they have.
        if (hasPos_[b]) bones_[b]->setLocalPosition(posePos_[b]);
    }
}

// The handlers set goals against the sampled pose (or before it, when none of them reads it).
bool Animator::callIKHandlers() {
    bool ik = false;
    for (size_t li = 0; li < boundController_->layers.size(); ++li) {
        if (!boundController_->layers[li].ikPass) continue;
        // The result depends on the layers alone, so goals set earlier are still solved when no
        // handler is active.
        ik = true;
        for (const IKHandler& h : ikHandlers_)
            if (Behaviour* b = h.behaviour.get(); b && b->isActiveAndEnabled()) h.handler->onAnimatorIK(static_cast<int>(li));
    }
    return ik;
}

void Animator::finishPose(bool ik) {
    if (ik) {
        for (Goal& g : goals_) solveLimb(g);
        solveLookAt();
    }
    const size_t nb = bones_.size();
    if (!poseFinite()) {
        if (!warnedNonFinite_)
            log::warning("Animator on '{}': controller '{}' gave a pose that is not finite; the last good pose stays",
                         object().name, boundController_->name);
        warnedNonFinite_ = true;
        // Bones are restored in full, positions included, because IK or a bad sample may have
        // spoilt any of them.
        for (size_t b = 0; b < nb; ++b) {
            bones_[b]->setLocalRotation(goodRot_[b]);
            bones_[b]->setLocalPosition(goodPos_[b]);
        }
        return;
    }
    for (size_t b = 0; b < nb; ++b) {
        // Read back from the bones rather than from poseRot_, which does not contain the turns
        // made by IK.
        goodRot_[b] = bones_[b]->localRotation();
        goodPos_[b] = bones_[b]->localPosition();
    }
}

// --- deferring ---------------------------------------------------------------------------------

bool Animator::canDefer() {
    if (!deferPoses || !deferrable_ || !bound_ || boundController_ != controller || !controller || bones_.empty()) return false;
    if (transform().deferred()) return false;  // inside another animator's skeleton
    for (const AnimatorLayer& l : boundController_->layers)
        if (l.ikPass) {
            // One active handler that reads the pose forces an immediate evaluation. The handlers
            // are the same for all layers, so checking them for the first IK layer is enough.
            for (const IKHandler& h : ikHandlers_)
                if (Behaviour* b = h.behaviour.get(); b && b->isActiveAndEnabled() && !h.handler->goalsIgnorePose())
                    return false;
            break;
        }
    if (!marked_ && !markBones()) {
        deferrable_ = false;
        return false;
    }
    // A bone moved out from under this object would be read without settling the pose first.
    for (const Transform* b : bones_)
        if (b->deferred() != &deferred_) return false;
    return true;
}

namespace {
bool claimed(const Transform& t) {
    if (t.deferred() || t.deferredBelow()) return true;
    for (const Transform* c : t.children())
        if (claimed(*c)) return true;
    return false;
}
}  // namespace

// Claims the subtree only if no transform in it is already tied to a deferred pose. A single mark
// on the animator's own transform stands for everything below it.
bool Animator::markBones() {
    for (const Transform* c : transform().children())
        if (claimed(*c)) return false;
    if (transform().deferredBelow()) return false;
    transform().setDeferredBelow(&deferred_);
    marked_ = true;
    return true;
}

void Animator::unmarkBones() {
    if (!marked_) return;
    marked_ = false;
    // Another owner may have replaced the mark, so it is cleared only while it still refers to
    // this animator.
    if (transform().deferredBelow() == &deferred_) transform().setDeferredBelow(nullptr);
}

void Animator::release() {
    // Called while the transforms below are being given to another owner: they are not ours now.
    marked_ = false;
    // Nothing sets this back, not even rebind(), so from here on canDefer() refuses and each frame
    // is written at once.
    deferrable_ = false;
}

namespace {
// Written as "within the limit" so that NaN, for which every such comparison is false, fails the
// test as well.
bool tame(const Vec3& v) {
    return std::fabs(v.x) <= Animator::kDeferLimit && std::fabs(v.y) <= Animator::kDeferLimit &&
           std::fabs(v.z) <= Animator::kDeferLimit;
}
bool tame(const LocalPose& p) { return tame(p.position) && tame(p.scale) && finite(p.rotation); }
}  // namespace

bool Animator::chainTame() const {
    for (const Transform* t = &transform(); t; t = t->parent())
        if (!tame(t->rawLocalPose())) return false;
    return true;
}

// Records the local poses from this object up to the root, because world-space goals give other
// joint angles once the chain has moved. Goals and look-at point are checked too, as they also
// feed the IK.
bool Animator::recordChain() {
    chain_.clear();
    bool ok = true;
    for (Transform* t = &transform(); t; t = t->parent()) {
        chain_.push_back({t, t->rawLocalPose()});
        ok = ok && tame(chain_.back().pose);
    }
    for (const Goal& g : goals_) ok = ok && tame(g.position) && finite(g.rotation);
    return ok && tame(lookAt_);
}

void Animator::settle() {
    if (!deferred_.owed) return;
    // Cleared before any bone is touched: reading or writing one settles an owed pose, and the
    // flag stops that from coming back in here.
    deferred_.owed = false;
    // The chain above is put back as it was recorded, bit for bit, for as long as the pose takes.
    auto same = [](const LocalPose& a, const LocalPose& b) { return std::memcmp(&a, &b, sizeof(LocalPose)) == 0; };
    bool swapped = false;
    for (ChainLink& link : chain_)
        if (!same(link.transform->rawLocalPose(), link.pose)) {
            // The swap leaves the current pose in link.pose, so the same call after finishPose()
            // brings it back.
            link.transform->swapLocalPose(link.pose);
            link.swapped = true;
            swapped = true;
        }
    samplePose();
    // Uses the goals already collected; the handlers are not called a second time.
    finishPose(owedIK_);
    if (!swapped) return;
    for (ChainLink& link : chain_)
        if (link.swapped) {
            link.transform->swapLocalPose(link.pose);
            link.swapped = false;
        }
}

bool Animator::poseFinite() const {
    for (const Transform* t : bones_)
        if (!finite(t->localRotation()) || !finite(t->localPosition())) return false;
    return true;
}

// Analytic two-bone IK: bend the middle joint so the chain spans the distance to the target,
// swing the chain onto the target, then twist it about that line so the middle joint points
// along the pole. Out of reach, the limb stretches straight towards the target.
void Animator::solveLimb(Goal& g) {
    if (g.upper < 0 || g.lower < 0 || g.end < 0) return;
    if (g.positionWeight <= 0 && g.rotationWeight <= 0) return;
    Transform& upper = *bones_[static_cast<size_t>(g.upper)];
    Transform& lower = *bones_[static_cast<size_t>(g.lower)];
    Transform& end = *bones_[static_cast<size_t>(g.end)];

    if (g.positionWeight > 0) {
        const Vec3 a = upper.position(), b = lower.position(), c = end.position();
        // A partial weight moves the target, not the result: at 0.5 the limb reaches for the point
        // halfway between its sampled end and the goal.
        const Vec3 t = math::lerp(c, g.position, g.positionWeight);
        const float lab = glm::length(b - a), lcb = glm::length(c - b);
        if (lab > kMinBoneLength && lcb > kMinBoneLength) {
            const float reach = lab + lcb;
            // The distance is kept just inside what the two segments can form. For 0.3 m and 0.25
            // m it lies between about 0.0506 and 0.5499 m, so the triangle below does not collapse
            // into a line.
            const float lat = math::clamp(glm::length(t - a), std::fabs(lab - lcb) + reach * 1e-3f, reach * 0.9999f);
            auto angle = [](const Vec3& u, const Vec3& v) {
                return std::acos(math::clamp(glm::dot(glm::normalize(u), glm::normalize(v)), -1.0f, 1.0f));
            };
            const Vec3 pole = transform().rotation() * g.pole;
            // The present bend gives the hinge axis. A straight limb has none, so the pole and
            // then the up direction supply one; if those lie along the limb too, the bend is
            // skipped.
            Vec3 axis = glm::cross(c - a, b - a);
            if (glm::dot(axis, axis) < 1e-10f) axis = glm::cross(c - a, pole);
            if (glm::dot(axis, axis) < 1e-10f) axis = glm::cross(c - a, Vec3(0, 1, 0));
            if (glm::dot(axis, axis) > 1e-10f) {
                axis = glm::normalize(axis);
                const float ac_ab0 = angle(c - a, b - a), ba_bc0 = angle(a - b, c - b);
                // Law of cosines for the new triangle. With segments 3 and 4 and a distance of 5,
                // the upper joint angle is acos(0.6), about 53 degrees, and the middle one 90.
                const float ac_ab1 =
                    std::acos(math::clamp((lcb * lcb - lab * lab - lat * lat) / (-2 * lab * lat), -1.0f, 1.0f));
                const float ba_bc1 =
                    std::acos(math::clamp((lat * lat - lab * lab - lcb * lcb) / (-2 * lab * lcb), -1.0f, 1.0f));
                // Only the change in each angle is applied, so the sampled twist of the bones is
                // kept.
                upper.setRotation(glm::angleAxis(ac_ab1 - ac_ab0, axis) * upper.rotation());
                lower.setRotation(glm::angleAxis(ba_bc1 - ba_bc0, axis) * lower.rotation());
            }
            // The bend has moved the end, so it is read again; its distance now fits, and the
            // swing corrects the direction.
            const Vec3 c1 = end.position();
            if (glm::length(c1 - a) > kMinBoneLength && glm::length(t - a) > kMinBoneLength)
                upper.setRotation(fromTo(c1 - a, t - a) * upper.rotation());
            // Twist about the shoulder-to-target line until the elbow faces the pole.
            const Vec3 n = glm::length(t - a) > kMinBoneLength ? glm::normalize(t - a) : Vec3(0);
            const Vec3 mid = lower.position() - a;
            // Only the parts at right angles to the line matter for the twist. If the elbow lies
            // on the line or the pole runs along it, there is no angle to measure and the twist is
            // left out.
            const Vec3 pb = mid - n * glm::dot(mid, n), pp = pole - n * glm::dot(pole, n);
            if (glm::dot(n, n) > 0.5f && glm::dot(pb, pb) > 1e-10f && glm::dot(pp, pp) > 1e-10f) {
                const float twist = math::signedAngle(pb, pp, n);
                if (std::isfinite(twist)) upper.setRotation(math::angleAxis(twist, n) * upper.rotation());
            }
        }
    }
    // Comes last because turning the upper joints carries the end along; set earlier, the goal
    // rotation would be lost.
    if (g.rotationWeight > 0) end.setRotation(glm::slerp(end.rotation(), g.rotation, g.rotationWeight));
}

void Animator::solveLookAt() {
    if (head_ < 0 || lookAtWeight_ <= 0) return;
    Transform& head = *bones_[static_cast<size_t>(head_)];
    const Vec3 facing = head.rotation() * controller->headForward;
    const Vec3 toTarget = lookAt_ - head.position();
    if (glm::length(toTarget) < 1e-4f) return;
    Quat turn = fromTo(facing, toTarget);
    const float full = math::angleBetween(Quat(1, 0, 0, 0), turn);
    // A target 150 degrees away keeps half the turn, 75 degrees; a look-at weight of 0.4 then
    // turns the head by 30.
    if (full > kLookAtMaxAngle) turn = glm::slerp(Quat(1, 0, 0, 0), turn, kLookAtMaxAngle / full);
    head.setRotation(glm::slerp(Quat(1, 0, 0, 0), turn, lookAtWeight_) * head.rotation());
}

// --- registration ------------------------------------------------------------------------------

namespace {

template <class T> std::shared_ptr<T> loadJsonAsset(const std::filesystem::path& file, std::string& error,
                                                    bool (*parse)(std::string_view, std::string_view, T&,
                                                                  std::vector<std::string>&, std::string&)) {
    constexpr std::uintmax_t kMaxBytes = 8u << 20;  // clips and controllers are a few kilobytes
    std::string text;
    switch (readSmallFile(file, kMaxBytes, text)) {
        case FileRead::Ok: break;
        case FileRead::Unreadable: error = "could not be read"; return nullptr;
        case FileRead::TooLarge: error = "is too large"; return nullptr;
    }
    auto out = std::make_shared<T>();
    std::vector<std::string> warnings;
    // On failure the partly filled asset is dropped and the caller gets null with the parser's
    // error; warnings are logged only for an asset that loads.
    if (!parse(text, file.filename().string(), *out, warnings, error)) return nullptr;
    for (const std::string& w : warnings) log::warning(w);
    return out;
}

}  // namespace

void registerAnimComponents() {
    registerComponent<Animator>();
    // deferPoses is static and shared by all animators, so a global reset puts it back to its
    // default.
    addGlobalReset("animator deferral", [] { Animator::deferPoses = true; });
    Assets::registerLoader<AnimationClip>([](const std::filesystem::path& f, std::string& e) {
        return loadJsonAsset<AnimationClip>(f, e, &AnimationClip::parse);
    });
    Assets::registerLoader<AnimatorController>([](const std::filesystem::path& f, std::string& e) {
        return loadJsonAsset<AnimatorController>(f, e, &AnimatorController::parse);
    });
}

}  // namespace engine
