/*
 * Collects callbacks under a mutex and runs them in posting order on the draining thread.
 */
#include "platform/MainThreadQueue.h"

namespace platform {

void MainThreadQueue::post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
}

size_t MainThreadQueue::drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // Callbacks run after the lock is released, so one may post again.
        batch.swap(queue_);
    }
    for (auto& fn : batch) fn();
    return batch.size();
}

size_t MainThreadQueue::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace platform
