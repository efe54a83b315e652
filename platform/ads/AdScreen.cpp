/*
 * Holds the banner slot and the full-screen slot, and tells the ad's owner what became of it.
 * present() fills the free full-screen slot and pauses audio, update() grants the reward and
 * applies the automatic close, and closing passes through requestClose() to close(), which
 * restores audio and reports to the owner.
 */
#include "platform/ads/AdScreen.h"

#include <cmath>

#include "engine/audio/AudioListener.h"
#include "engine/core/Time.h"

namespace platform {

const char* adFormatName(AdFormat f) {
    switch (f) {
        case AdFormat::Banner: return "banner";
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Rewarded: return "rewarded";
        case AdFormat::AppOpen: return "app_open";
    }
    return "?";
}

void AdScreen::showBanner(uint64_t owner, int position, std::string unit, bool personalised, double now) {
    // A view that refreshes its own visible banner does not count as another ad shown, so history
    // gets no second entry.
    const bool again = banner_.visible && banner_.owner == owner;
    banner_ = {true, position, "primary", std::move(unit), personalised, owner};
    if (!again) history_.push_back({AdFormat::Banner, banner_.network, banner_.unit, personalised, false, now});
}

void AdScreen::hideBanner(uint64_t owner) {
    if (banner_.owner == owner) banner_.visible = false;
}

bool AdScreen::present(FullScreenAd ad, double now) {
    if (showing_) return false;
    current_ = std::move(ad);
    showing_ = true;
    shownAt_ = now;
    earned_ = false;
    // Remembered so that close() does not start sound that was already paused before the ad.
    audioWasPaused_ = engine::AudioListener::pause;
    engine::AudioListener::pause = true;
    history_.push_back({current_.format, current_.network, current_.unit, current_.personalised, false, now});
    return true;
}

bool AdScreen::closable(double now) const {
    if (!showing_) return false;
    // A rewarded ad can always be left, at the price of its reward.
    if (current_.format == AdFormat::Rewarded) return true;
    return now - shownAt_ >= current_.closeDelay;
}

float AdScreen::secondsLeft(double now) const {
    if (!showing_ || current_.format != AdFormat::Rewarded) return 0;
    // The small subtraction keeps timing error from showing a second too many: 2.99995 s into a 5
    // s ad, 2.00005 s remain and the result is 2, not 3.
    return std::max(0.0f, std::ceil(current_.length - static_cast<float>(now - shownAt_) - 1e-4f));
}

bool AdScreen::requestClose(double now) {
    if (!closable(now)) return false;
    close();
    return true;
}

void AdScreen::update(double now, float autoCloseAfter) {
    if (!showing_) return;
    // Runs before the automatic close, so when both fall due in one frame the reward is granted
    // first. earned_ keeps it to one grant per ad.
    if (current_.format == AdFormat::Rewarded && !earned_ && now - shownAt_ >= current_.length - 1e-6) {
        earned_ = true;
        history_.back().earned = true;
        if (current_.onEarned) current_.onEarned();
        if (!showing_) return;
    }
    // requestClose() still applies closable(); a close refused as too early is tried again on the
    // next update.
    if (autoCloseAfter >= 0 && now - shownAt_ >= autoCloseAfter - 1e-6) requestClose(now);
}

// The slot is emptied before onClosed runs, so the handler can present another ad at once. The
// handler and the earned flag are copied out first because clearing the slot, or a new present(),
// overwrites them.
void AdScreen::close() {
    showing_ = false;
    // The game may have paused while the ad covered it (the pause button asks for an ad first).
    engine::AudioListener::pause = audioWasPaused_ || engine::Time::timeScale == 0.0f;
    auto onClosed = std::move(current_.onClosed);
    const bool earned = earned_;
    current_ = {};
    if (onClosed) onClosed(earned);
}

}  // namespace platform
