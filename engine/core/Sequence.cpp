/*
 * Ties coroutine suspension to the scheduler: a co_await that is not already satisfied parks its
 * wait under the promise's slot, and a Sequence destroys the frame it still holds unless release()
 * gave it up.
 */
#include "engine/core/Sequence.h"

#include <cstdio>
#include <exception>

#include "engine/core/Scheduler.h"

namespace engine {

void Sequence::promise_type::unhandled_exception() noexcept {
    std::fputs("motostunt: exception escaped a timed sequence\n", stderr);
    std::terminate();
}

bool Sequence::promise_type::Awaiter::await_ready() const noexcept {
    // Waiting for a sequence that already ended does not suspend.
    return kind == Wait::Sequence && !Scheduler::current().running(other);
}

void Sequence::promise_type::Awaiter::await_suspend(std::coroutine_handle<>) noexcept {
    Scheduler::current().park(promise->slot, kind, amount, std::move(condition), other);
}

Sequence& Sequence::operator=(Sequence&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

Sequence::~Sequence() {
    if (h_) h_.destroy();  // never started
}

bool SequenceHandle::running() const {
    // Handles may be asked when there is no scheduler; the answer is then false.
    Scheduler* s = Scheduler::currentOrNull();
    return s && s->running(*this);
}

}  // namespace engine
