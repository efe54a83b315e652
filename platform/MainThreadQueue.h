#pragma once
// Work that service threads (the remote configuration fetch, the analytics writer) finish comes
// back to the game here. The services system drains the queue once per frame on the main thread,
// so every callback the game sees runs there, between passes, and never in the middle of one.
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

class MainThreadQueue {
public:
    // Safe from any thread.
    void post(std::function<void()> fn);
    // Runs what was posted before the call; work posted while it runs waits for the next drain.
    size_t drain();
    size_t pending() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
};

}  // namespace platform
