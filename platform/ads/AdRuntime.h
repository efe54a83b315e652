#pragma once
// The clock, the seeded dice and the screen both simulated ad networks share. Loads complete on
// timers in real time (the engine's unscaled clock, so runs are reproducible and slow motion or a
// pause does not stall an ad), and the timers run on the main thread, once per frame.
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "platform/ads/AdBehaviour.h"
#include "platform/ads/AdScreen.h"

namespace platform {

class AdRuntime {
public:
    explicit AdRuntime(AdBehaviour behaviour);

    const AdBehaviour& behaviour() const { return behaviour_; }
    AdScreen& screen() { return screen_; }
    const AdScreen& screen() const { return screen_; }
    double now() const;

    // Calls fn `seconds` of real time from now (in a later update, never inside this call).
    void after(float seconds, std::function<void()> fn);
    bool roll(float fill);  // true with probability `fill`
    uint64_t nextId() { return ++ids_; }

    // Due timers in time order, then the screen (rewarded countdown, simulated viewer).
    void update();
    size_t pendingTimers() const { return timers_.size(); }

private:
    struct Timer {
        double due;
        uint64_t order;
        std::function<void()> fn;
    };
    AdBehaviour behaviour_;
    AdScreen screen_;
    std::mt19937_64 dice_;
    std::vector<Timer> timers_;
    uint64_t ids_ = 0;
};

}  // namespace platform
