/*
 * Turns a scene object gradually from one rotation to another over a set time, with easing, loops
 * and a completion callback. Creation functions capture both end rotations in a pooled slot and
 * return a small handle of slot number and generation, so a handle to an ended tween quietly does
 * nothing. Each call of update() moves on the tweens of one update mode, writes the eased rotation
 * to their targets, then drops ended entries from the order list. The pool, the order list and the
 * defaults are a single shared state without locking, so callers must stay on one thread.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine::tween {

Tween makeTween(uint32_t slot, uint32_t generation);

namespace {

struct Slot {
    // Goes up by one at each release, which makes handles to the previous tween in this slot
    // stale.
    uint32_t generation = 1;
    bool alive = false;
    Ref<SceneObject> target;
    // Chooses whether the result is written as the local or the world rotation; the end rotations
    // must be captured in the same space.
    bool local = false;
    Quat from{1, 0, 0, 0};
    Quat to{1, 0, 0, 0};
    Vec3 fromEuler{0.0f};  // (deg) for FastBeyond360
    Vec3 toEuler{0.0f};    // (deg)
    float duration = 0;    // (s) one loop
    float elapsed = 0;     // (s) within the current loop
    int loops = 1;         // -1: for ever
    // Doubles as the index of the loop now running, whose parity gives the yoyo direction.
    int loopsDone = 0;
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    RotateMode mode = RotateMode::Fast;
    UpdateMode update = UpdateMode::Normal;
    std::function<void()> onComplete;
};

struct Manager {
    std::vector<Slot> slots{1};  // slot 0 is never used, so a default handle is inactive
    std::vector<uint32_t> free;
    std::vector<uint32_t> order;  // live slots in creation order
    UpdateMode defaultMode = UpdateMode::Normal;
    Ease defaultEase = Ease::OutQuad;
};

Manager& mgr() {
    static Manager m;
    return m;
}

// The position in this table is the numeric value of the Ease, as both name lookups cast between
// the two; reorder them together.
constexpr std::array<std::string_view, 16> kEaseNames{
    "Linear",   "InSine",     "OutSine", "InOutSine", "InQuad",     "OutQuad", "InOutQuad", "InCubic",
    "OutCubic", "InOutCubic", "InQuart", "OutQuart",  "InOutQuart", "InExpo",  "OutExpo",   "InOutExpo"};

// The pointer goes into a vector that create() may grow, so don't hold it across anything that can
// start a tween.
Slot* find(uint32_t slot, uint32_t generation) {
    Manager& m = mgr();
    if (slot == 0 || slot >= m.slots.size()) return nullptr;
    Slot& s = m.slots[slot];
    return s.alive && s.generation == generation ? &s : nullptr;
}

// Resetting the slot also drops its target reference and callback, so move the callback out first
// if it must still run. The index stays in the order list until compactOrder(), which lets a tween
// end while a pass is walking that list.
void release(uint32_t index) {
    Manager& m = mgr();
    Slot& s = m.slots[index];
    const uint32_t nextGeneration = s.generation + 1;
    s = Slot{};
    s.generation = nextGeneration;
    m.free.push_back(index);
}

// An object already marked destroyed counts as gone even if the reference still resolves.
SceneObject* liveTarget(const Slot& s) {
    SceneObject* obj = s.target.get();
    return obj && !obj->destroyed() ? obj : nullptr;
}

void apply(const Slot& s, SceneObject& obj, float progress) {
    const float e = evaluate(s.ease, progress);
    Quat q;
    // Fast cannot show whole turns: a 270 degree turn runs as 90 degrees the other way. The other
    // branch interpolates the angles themselves, so 0 to 720 really spins twice.
    if (s.mode == RotateMode::Fast) q = glm::slerp(s.from, s.to, e);  // glm takes the short way round
    else q = math::fromEuler(s.fromEuler + (s.toEuler - s.fromEuler) * e);
    if (s.local) obj.transform().setLocalRotation(q);
    else obj.transform().setRotation(q);
}

// Progress through the current loop, folded for yoyo loops that run backwards.
float loopProgress(const Slot& s, float elapsed, int loopIndex) {
    // A zero duration counts as finished, which also avoids dividing by zero. In a yoyo tween of 1
    // s, 0.25 s into loop 1 gives 0.75, so the way back retraces the same easing curve.
    const float p = s.duration > 0 ? math::clamp01(elapsed / s.duration) : 1.0f;
    return s.loopType == LoopType::Yoyo && loopIndex % 2 == 1 ? 1.0f - p : p;
}

Tween create(Transform& target, const Quat& from, const Quat& to, const Vec3& fromEuler, const Vec3& toEuler,
             float duration, bool local);

void advance(uint32_t index, float dt) {
    Slot& s = mgr().slots[index];
    SceneObject* obj = liveTarget(s);
    if (!obj) {
        release(index);  // the target went away: end without a word
        return;
    }
    s.elapsed += dt;
    // Frame times summed in float land a hair short of round durations (ten frames of 0.1 s).
    constexpr float kSlack = 1e-5f;  // (s)
    // One long frame may finish several loops. With a duration of 0.5 s, 3 loops and a step of 1.2
    // s, elapsed falls to 0.7, then 0.2, with two loops done, and the third is drawn at progress
    // 0.4.
    while (s.elapsed + kSlack >= s.duration) {
        const bool last = s.loops >= 0 && s.loopsDone + 1 >= s.loops;
        if (last) {
            // Uses the full duration rather than the elapsed time, so the target lands exactly on
            // its end pose whatever the overshoot.
            apply(s, *obj, loopProgress(s, s.duration, s.loopsDone));
            s.loopsDone++;
            std::function<void()> done = std::move(s.onComplete);
            release(index);  // before the callback, which may start new tweens on this target
            if (done) done();
            // The callback may have grown the slot vector or reused this slot, so `s` must not be
            // touched after it.
            return;
        }
        // The slack can end a loop slightly early, which would otherwise leave a tiny negative
        // time.
        s.elapsed = std::max(0.0f, s.elapsed - s.duration);
        s.loopsDone++;
        if (s.duration <= 0) {
            s.elapsed = 0;  // an endless zero-length tween would spin here for ever
            break;
        }
    }
    apply(s, *obj, loopProgress(s, s.elapsed, s.loopsDone));
}

void compactOrder() {
    Manager& m = mgr();
    std::erase_if(m.order, [&](uint32_t i) { return !m.slots[i].alive; });
}

Tween create(Transform& target, const Quat& from, const Quat& to, const Vec3& fromEuler, const Vec3& toEuler,
             float duration, bool local) {
    Manager& m = mgr();
    uint32_t index;
    if (!m.free.empty()) {
        index = m.free.back();
        m.free.pop_back();
    } else {
        index = static_cast<uint32_t>(m.slots.size());
        m.slots.emplace_back();
    }
    Slot& s = m.slots[index];
    s.alive = true;
    // Only the slot state is filled in here; the target first moves when a pass reaches the tween.
    s.target = Ref<SceneObject>(&target.object());
    s.local = local;
    s.from = from;
    s.to = to;
    s.fromEuler = fromEuler;
    s.toEuler = toEuler;
    // A negative duration becomes zero, and such a tween completes one loop per pass.
    s.duration = std::max(0.0f, duration);
    // Defaults are copied at creation, so changing them later leaves running tweens alone.
    s.ease = m.defaultEase;
    s.update = m.defaultMode;
    // A slot freed by a kill earlier in this frame is still listed until the next compaction;
    // listing it twice would advance the new tween twice per pass.
    if (std::find(m.order.begin(), m.order.end(), index) == m.order.end()) m.order.push_back(index);
    return makeTween(index, s.generation);
}

}  // namespace

Tween makeTween(uint32_t slot, uint32_t generation) {
    Tween t;
    t.slot_ = slot;
    t.generation_ = generation;
    return t;
}

// --- easing (Robert Penner's equations) ---

float evaluate(Ease ease, float t) {
    // Exact ends matter because the exponential curves miss them: InExpo at 0 would give 2^-10,
    // about 0.001.
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    constexpr float kHalfPi = math::kPi / 2;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1.0f - std::cos(t * kHalfPi);
        case Ease::OutSine: return std::sin(t * kHalfPi);
        case Ease::InOutSine: return -0.5f * (std::cos(math::kPi * t) - 1.0f);
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return -t * (t - 2.0f);
        case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: {
            const float u = t - 1.0f;
            return u * u * u + 1.0f;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            // Over the second half u runs from -1 to 0: t = 0.75 gives u = -0.5 and a result of
            // 0.9375.
            const float u = 2.0f * t - 2.0f;
            return 0.5f * u * u * u + 1.0f;
        }
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: {
            const float u = t - 1.0f;
            return 1.0f - u * u * u * u;
        }
        case Ease::InOutQuart: {
            if (t < 0.5f) return 8.0f * t * t * t * t;
            const float u = t - 1.0f;
            return 1.0f - 8.0f * u * u * u * u;
        }
        case Ease::InExpo: return std::pow(2.0f, 10.0f * (t - 1.0f));
        case Ease::OutExpo: return 1.0f - std::pow(2.0f, -10.0f * t);
        case Ease::InOutExpo:
            return t < 0.5f ? 0.5f * std::pow(2.0f, 20.0f * t - 10.0f)
                            : 1.0f - 0.5f * std::pow(2.0f, -20.0f * t + 10.0f);
    }
    // Reached only by a value outside the cases above, which then behaves as linear.
    return t;
}

std::string_view easeName(Ease ease) { return kEaseNames[static_cast<size_t>(ease)]; }

// The match is exact, including case; an unknown name gives nullopt.
std::optional<Ease> easeFromName(std::string_view name) {
    for (size_t i = 0; i < kEaseNames.size(); ++i)
        if (kEaseNames[i] == name) return static_cast<Ease>(i);
    return std::nullopt;
}

// --- settings ---

void setDefaultUpdateMode(UpdateMode mode) { mgr().defaultMode = mode; }
UpdateMode defaultUpdateMode() { return mgr().defaultMode; }
void setDefaultEase(Ease ease) { mgr().defaultEase = ease; }
Ease defaultEase() { return mgr().defaultEase; }

// --- handle ---

bool Tween::active() const {
    const Slot* s = find(slot_, generation_);
    return s && liveTarget(*s);
}

float Tween::elapsed() const {
    const Slot* s = find(slot_, generation_);
    return s ? s->elapsed : 0.0f;
}

float Tween::duration() const {
    const Slot* s = find(slot_, generation_);
    return s ? s->duration : 0.0f;
}

int Tween::completedLoops() const {
    const Slot* s = find(slot_, generation_);
    return s ? s->loopsDone : 0;
}

UpdateMode Tween::updateMode() const {
    const Slot* s = find(slot_, generation_);
    return s ? s->update : mgr().defaultMode;
}

Tween& Tween::setEase(Ease ease) {
    if (Slot* s = find(slot_, generation_)) s->ease = ease;
    return *this;
}

Tween& Tween::setLoops(int loops, LoopType type) {
    if (Slot* s = find(slot_, generation_)) {
        // Zero would mean no run at all, so it becomes one loop. Any negative count runs without
        // end, since the last-loop test needs a count of zero or more.
        s->loops = loops == 0 ? 1 : loops;
        s->loopType = type;
    }
    return *this;
}

Tween& Tween::setMode(RotateMode mode) {
    // Both the quaternion and the angle ends are stored at creation, so the mode can change
    // without recomputing them.
    if (Slot* s = find(slot_, generation_)) s->mode = mode;
    return *this;
}

Tween& Tween::setUpdate(UpdateMode mode) {
    if (Slot* s = find(slot_, generation_)) s->update = mode;
    return *this;
}

Tween& Tween::onComplete(std::function<void()> callback) {
    if (Slot* s = find(slot_, generation_)) s->onComplete = std::move(callback);
    return *this;
}

// Without `complete`, or with the target gone, the tween stops where it is and its callback is
// dropped unheard.
void Tween::kill(bool complete) {
    Slot* s = find(slot_, generation_);
    if (!s) return;
    SceneObject* obj = liveTarget(*s);
    if (!complete || !obj) {
        release(slot_);
        return;
    }
    // Picks the loop whose end pose counts: two yoyo loops give index 1, which ends back at the
    // start, while an endless tween finishes the loop it is in.
    const int finalLoop = s->loops < 0 ? s->loopsDone : s->loops - 1;
    apply(*s, *obj, loopProgress(*s, s->duration, finalLoop));
    std::function<void()> done = std::move(s->onComplete);
    // Released before the callback, so a callback that kills this same handle finds nothing and
    // cannot run twice.
    release(slot_);
    if (done) done();
}

// --- creation ---

Tween rotateBy(Transform& target, const Vec3& eulerDegrees, float durationSeconds) {
    const Quat from = target.rotation();
    const Vec3 fromEuler = math::toEuler(from);
    const Vec3 toEuler = fromEuler + eulerDegrees;
    return create(target, from, math::fromEuler(toEuler), fromEuler, toEuler, durationSeconds, false);
}

Tween localRotateBy(Transform& target, const Vec3& eulerDegrees, float durationSeconds) {
    const Quat from = target.localRotation();
    const Vec3 fromEuler = math::toEuler(from);
    const Vec3 toEuler = fromEuler + eulerDegrees;
    return create(target, from, math::fromEuler(toEuler), fromEuler, toEuler, durationSeconds, true);
}

Tween rotateTo(Transform& target, const Vec3& eulerDegrees, float durationSeconds) {
    const Quat from = target.rotation();
    const Vec3 fromEuler = math::toEuler(from);
    // Beyond-360 interpolation from absolute angles goes the short way per axis.
    Vec3 toEuler;
    // From 350 to 10 the difference is +20, so the axis runs 350 to 370 rather than back through
    // 180.
    for (int i = 0; i < 3; ++i) toEuler[i] = fromEuler[i] + math::deltaAngle(fromEuler[i], eulerDegrees[i]);
    return create(target, from, math::fromEuler(eulerDegrees), fromEuler, toEuler, durationSeconds, false);
}

// --- passes ---

void update(UpdateMode mode, float dt) {
    Manager& m = mgr();
    // Tweens started by a completion call wait for the next pass of their mode.
    const size_t count = m.order.size();
    // Walks by index and looks the slot up afresh each time, because a completion call may grow
    // both vectors.
    for (size_t i = 0; i < count; ++i) {
        const uint32_t index = m.order[i];
        const Slot& s = m.slots[index];
        if (s.alive && s.update == mode) advance(index, dt);
    }
    compactOrder();
}

int killTweensOf(const Transform& target, bool complete) {
    Manager& m = mgr();
    const SceneObject* obj = &target.object();
    // Handles are gathered first because completing a tween runs its callback, which may change
    // the order list. One that a callback has already ended is skipped by its generation, but
    // still counts in the result.
    std::vector<Tween> victims;
    for (uint32_t index : m.order) {
        const Slot& s = m.slots[index];
        if (s.alive && s.target.get() == obj) victims.push_back(makeTween(index, s.generation));
    }
    for (Tween& t : victims) t.kill(complete);
    compactOrder();
    return static_cast<int>(victims.size());
}

// Ends tweens where they stand, with no end pose and no callbacks.
void killAll() {
    Manager& m = mgr();
    for (uint32_t index : m.order)
        if (m.slots[index].alive) release(index);
    m.order.clear();
}

int activeCount() {
    Manager& m = mgr();
    int n = 0;
    for (uint32_t index : m.order)
        if (m.slots[index].alive && liveTarget(m.slots[index])) ++n;
    return n;
}

// Slots and their generations survive, so handles from before the reset stay inactive.
void reset() {
    killAll();
    mgr().defaultMode = UpdateMode::Normal;
    mgr().defaultEase = Ease::OutQuad;
}

}  // namespace engine::tween
