#pragma once
// A component with an enabled flag, lifecycle hooks, timed sequences and timed calls.
//
// Hook order (see the runtime notes): awake (once, when the object first becomes active in the
// hierarchy), onEnable (each time it becomes active-and-enabled), start (once, before the first
// update, only while enabled), then fixedUpdate / update / lateUpdate / onGUI each frame,
// onDisable when it stops being active-and-enabled, onDestroy last.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Sequence.h"

namespace engine {

class Collider;
struct Collision;

class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool isActiveAndEnabled() const;

    // --- hooks ---
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    // The per-frame hooks a class leaves alone mark themselves on their first call, and the
    // scene's passes skip them from then on: most behaviours override one of the four at most.
    virtual void fixedUpdate() { unusedHooks_ |= kNoFixedUpdate; }
    virtual void update() { unusedHooks_ |= kNoUpdate; }
    virtual void lateUpdate() { unusedHooks_ |= kNoLateUpdate; }
    virtual void onGUI() { unusedHooks_ |= kNoOnGUI; }
    virtual void onDisable() {}
    virtual void onDestroy() {}
    // Physics callbacks, delivered after the step (see engine/physics).
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onCollisionEnter(const Collision&) {}

    // --- timed sequences: owned by this behaviour, even when the body belongs to another object.
    // Deactivating this behaviour's object or destroying it stops them for good; disabling the
    // component does not. Runs synchronously until the first wait.
    SequenceHandle startCoroutine(Sequence seq);
    void stopCoroutine(SequenceHandle h);
    void stopAllCoroutines();

    // --- timed calls, in scaled time, keyed by name so they can be queried and cancelled.
    void invoke(std::string name, std::function<void()> fn, float delaySeconds);
    // First call after `delay` (in the same frame's timed-call pass when delay is 0), then every period.
    void invokeRepeating(std::string name, std::function<void()> fn, float delay, float period);
    void cancelInvoke();  // every pending call of this behaviour
    void cancelInvoke(std::string_view name);
    bool isInvoking() const;
    bool isInvoking(std::string_view name) const;

    const char* typeName() const override { return "Behaviour"; }

protected:
    Behaviour() = default;

private:
    friend class SceneObject;
    friend class Scene;
    friend class Scheduler;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool live_ = false;           // currently active-and-enabled (onEnable ran, onDisable not yet)
    bool listed_ = false;         // in the scene's pass list (first-enabled order)
    uint32_t sequenceCount_ = 0;  // running sequences owned by this behaviour
    static constexpr uint8_t kNoFixedUpdate = 1, kNoUpdate = 2, kNoLateUpdate = 4, kNoOnGUI = 8;
    uint8_t unusedHooks_ = 0;
};

}  // namespace engine
