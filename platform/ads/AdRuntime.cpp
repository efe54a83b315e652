/*
 * Runs delayed callbacks and the simulated viewer for both ad networks. Work queued with after()
 * waits in one list; update() takes out what is due, fires it in time order, then works out when
 * the viewer would close the current ad and passes that to the screen.
 */
#include "platform/ads/AdRuntime.h"

#include <algorithm>

#include "engine/core/Time.h"

namespace platform {

// The seed is read from behaviour_, since the parameter has been moved from; this needs behaviour_
// declared before dice_.
AdRuntime::AdRuntime(AdBehaviour behaviour) : behaviour_(std::move(behaviour)), dice_(behaviour_.seed) {}

double AdRuntime::now() const { return engine::Time::realtimeSinceStartup; }

void AdRuntime::after(float seconds, std::function<void()> fn) {
    timers_.push_back({now() + std::max(0.0f, seconds), nextId(), std::move(fn)});
}

// Certain outcomes draw no number, so units with a fill of 0 or 1 do not shift the random sequence
// of the others.
bool AdRuntime::roll(float fill) {
    if (fill >= 1.0f) return true;
    if (fill <= 0.0f) return false;
    return std::uniform_real_distribution<double>(0.0, 1.0)(dice_) < fill;
}

void AdRuntime::update() {
    const double t = now();
    // Timers added by a firing timer wait for the next update, even when already due.
    std::vector<Timer> due;
    // Due timers leave the list before any fires, because a callback may call after() and so
    // reallocate timers_.
    auto split =
        std::stable_partition(timers_.begin(), timers_.end(), [t](const Timer& x) { return x.due > t + 1e-9; });
    due.assign(std::make_move_iterator(split), std::make_move_iterator(timers_.end()));
    timers_.erase(split, timers_.end());
    std::sort(due.begin(), due.end(),
              [](const Timer& a, const Timer& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    for (Timer& x : due) x.fn();

    float autoClose = -1;
    if (screen_.fullScreenShowing()) {
        switch (screen_.fullScreen().format) {
            case AdFormat::Rewarded:
                // A skip is capped just below the countdown: with a length of 5 s, a skip time of
                // 10 s becomes 4.995 s.
                if (behaviour_.rewarded == AdBehaviour::Rewarded::Watch) autoClose = behaviour_.rewardedLength;
                else if (behaviour_.rewarded == AdBehaviour::Rewarded::Skip)
                    autoClose = std::min(behaviour_.skipRewardedAfter, behaviour_.rewardedLength * 0.999f);
                break;
            default:
                // App-open ads take this path too. The viewer never beats the close button: a wish
                // of 1 s with a delay of 2 s gives 2 s.
                autoClose = behaviour_.closeInterstitialAfter >= 0
                                ? std::max(behaviour_.closeInterstitialAfter, screen_.fullScreen().closeDelay)
                                : -1;
        }
    }
    screen_.update(t, autoClose);
}

}  // namespace platform
