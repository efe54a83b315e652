/*
 * Turns a behaviour on and off and passes its sequences and timed calls to the current Scheduler,
 * with the behaviour as their owner. enabled_ holds what was asked for, while live_ tells whether
 * it is in effect, which also depends on the object. Starting or adding work needs a current
 * scheduler; cancelling and querying timed calls do without one.
 */
#include "engine/core/Behaviour.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"

namespace engine {

void Behaviour::setEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    SceneObject& o = object();
    // Here only the flag changes, and neither scene call below is made.
    if (!o.live_ || o.destroyPending_ || !o.activeInHierarchy()) return;
    // live_ is tested so that a behaviour that was not activated yet is not taken through
    // disabling.
    if (e) o.scene()->activateBehaviour(*this);
    else if (live_) o.scene()->disableBehaviour(*this);
}

bool Behaviour::isActiveAndEnabled() const { return live_; }

SequenceHandle Behaviour::startCoroutine(Sequence seq) {
    // enabled_ is not tested: a disabled component on an active object can still start a sequence.
    if (!object().activeInHierarchy() || object().destroyed()) {
        log::warning("Coroutine couldn't be started because the game object '{}' is inactive!", name());
        return {};
    }
    return Scheduler::current().start(*this, std::move(seq));
}

void Behaviour::stopCoroutine(SequenceHandle h) { Scheduler::current().stop(h); }

void Behaviour::stopAllCoroutines() {
    // With nothing running the scheduler is not asked for, so the call also works when there is
    // none.
    if (sequenceCount_ > 0) Scheduler::current().stopAllOf(*this);
}

void Behaviour::invoke(std::string n, std::function<void()> fn, float delay) {
    // A period of zero stands for a single call; invokeRepeating refuses that value, so the two
    // cannot be mixed up.
    Scheduler::current().addCall(*this, std::move(n), std::move(fn), delay, 0.0);
}

void Behaviour::invokeRepeating(std::string n, std::function<void()> fn, float delay, float period) {
    // A non-positive period would call forever in one pass; the usual runtime refuses it too.
    if (period <= 0.0f) {
        log::error("InvokeRepeating '{}' needs a positive period", n);
        return;
    }
    Scheduler::current().addCall(*this, std::move(n), std::move(fn), delay, period);
}

void Behaviour::cancelInvoke() {
    if (Scheduler* s = Scheduler::currentOrNull()) s->cancelCalls(*this);
}
void Behaviour::cancelInvoke(std::string_view n) {
    // An empty name cancels nothing, rather than every call of this behaviour.
    if (!n.empty())
        if (Scheduler* s = Scheduler::currentOrNull()) s->cancelCalls(*this, n);
}
bool Behaviour::isInvoking() const {
    Scheduler* s = Scheduler::currentOrNull();
    return s && s->hasCall(*this);
}
bool Behaviour::isInvoking(std::string_view n) const {
    Scheduler* s = Scheduler::currentOrNull();
    return s && !n.empty() && s->hasCall(*this, n);
}

}  // namespace engine
