#pragma once
// What the simulated ad networks put on screen: at most one banner and at most one full-screen ad
// (interstitial, rewarded or app-open) at a time. The game draws it in its own UI over
// everything (game/ads/AdOverlay) and sends the player's close taps back here. While a
// full-screen ad shows, the game's sounds pause; afterwards they resume unless the game paused
// them meanwhile (a pause menu opened under the ad stays silent).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class AdFormat { Banner, Interstitial, Rewarded, AppOpen };
const char* adFormatName(AdFormat f);  // "banner", "interstitial", "rewarded", "app_open"

struct FullScreenAd {
    AdFormat format = AdFormat::Interstitial;
    std::string network;  // "primary" or "secondary"
    std::string unit;     // unit or placement id
    bool personalised = false;
    float closeDelay = 0;                       // (s) the close button appears after this long
    float length = 0;                           // (s) rewarded: the countdown that earns the reward; 0 otherwise
    std::function<void()> onEarned;             // rewarded, once the countdown ran out
    std::function<void(bool earned)> onClosed;  // after it left the screen
};

// One ad that reached the screen, for scenarios and the log of a run.
struct ShownAd {
    AdFormat format = AdFormat::Banner;
    std::string network, unit;
    bool personalised = false;
    bool earned = false;  // rewarded only
    double shownAt = 0;   // (s, real time)
};

class AdScreen {
public:
    struct Banner {
        bool visible = false;
        int position = 1;  // top 0, bottom 1, top-left 2, top-right 3, bottom-left 4, bottom-right 5, centre 6
        std::string network, unit;
        bool personalised = false;
        uint64_t owner = 0;  // the banner view showing
    };

    const Banner& banner() const { return banner_; }
    void showBanner(uint64_t owner, int position, std::string unit, bool personalised, double now);
    void hideBanner(uint64_t owner);  // only the view that shows can hide itself

    // False when a full-screen ad is already on screen (the new one is not shown).
    bool present(FullScreenAd ad, double now);
    bool fullScreenShowing() const { return showing_; }
    const FullScreenAd& fullScreen() const { return current_; }
    double secondsShown(double now) const { return showing_ ? now - shownAt_ : 0; }
    bool closable(double now) const;
    float secondsLeft(double now) const;  // rewarded countdown, whole seconds rounded up
    bool earned() const { return earned_; }
    // The close button (or Escape). Ignored while it is not offered; true when the ad closed.
    bool requestClose(double now);
    // Runs the rewarded countdown; `autoCloseAfter` >= 0 closes the ad that long after it appeared.
    void update(double now, float autoCloseAfter);

    const std::vector<ShownAd>& history() const { return history_; }

private:
    void close();

    Banner banner_;
    bool showing_ = false;
    FullScreenAd current_;
    double shownAt_ = 0;
    bool earned_ = false;
    bool audioWasPaused_ = false;
    std::vector<ShownAd> history_;
};

}  // namespace platform
