/*
 * Mirrors the ad screen service into UI objects once a frame. Each late update reads the banner
 * state first, then the full-screen ad, and pushes visibility and texts into the referenced
 * objects; the overlay keeps no ad state of its own. A press on the close button goes back to the
 * service, which is then read again.
 */
#include "game/ads/AdOverlay.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/Time.h"
#include "platform/Services.h"

namespace game {

namespace {

// Skips a missing label, and writes only when the text differs, since the callers run every frame.
void setText(const engine::Ref<engine::Text>& t, const std::string& s) {
    if (engine::Text* text = t.get(); text && text->text != s) text->text = s;
}

void setActive(engine::SceneObject* o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}

const char* personalisation(bool personalised) { return personalised ? "personalised" : "non-personalised"; }

}  // namespace

void AdOverlay::placeBanner(engine::RectTransform& rect, int position) {
    // top, bottom, top-left, top-right, bottom-left, bottom-right, centre
    static const engine::Vec2 anchors[] = {{0.5f, 1}, {0.5f, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 0}, {0.5f, 0.5f}};
    // A position outside 0 to 6 falls back to index 1, the bottom strip.
    const engine::Vec2 a = anchors[position >= 0 && position <= 6 ? position : 1];
    // Sharing one point between anchors and pivot keeps the strip inside its parent at zero
    // offset: for top-right {1, 1}, its top-right corner sits on the parent's.
    rect.anchorMin = rect.anchorMax = rect.pivot = a;
    rect.anchoredPosition = {0, 0};
}

void AdOverlay::lateUpdate() {
    const platform::AdScreen& screen = platform::services().adScreen();
    const double now = engine::Time::realtimeSinceStartup;

    const auto& b = screen.banner();
    if (engine::RectTransform* rect = banner.get()) {
        setActive(&rect->object(), b.visible);
        if (b.visible) {
            placeBanner(*rect, b.position);
            setText(bannerLabel, fmt::format("TEST AD: banner ({})", personalisation(b.personalised)));
        }
    }

    const bool showing = screen.fullScreenShowing();
    setActive(fullScreen.get(), showing);
    // The banner is handled above this return because it can be visible without a full-screen ad.
    if (!showing) return;
    const platform::FullScreenAd& ad = screen.fullScreen();
    const bool rewarded = ad.format == platform::AdFormat::Rewarded;
    setText(fullScreenTitle, fmt::format("TEST AD: {} ({} network, {})",
                                         rewarded                                   ? "rewarded video"
                                         : ad.format == platform::AdFormat::AppOpen ? "app open"
                                                                                    : "interstitial",
                                         ad.network, personalisation(ad.personalised)));
    const bool closable = screen.closable(now);
    setActive(closeButton.get(), closable);
    if (rewarded) {
        // Whole seconds, rounded down: 4.9 left reads 4.
        const int left = static_cast<int>(screen.secondsLeft(now));
        setText(fullScreenBody, screen.earned() ? std::string("Reward earned!") : fmt::format("Reward in {}", left));
        setText(closeLabel, screen.earned() ? "Close" : "Skip (no reward)");
    } else {
        // Rounded up, so 1.5 s left reads 2; the 1e-4 keeps a remainder a hair above 1 from
        // reading 2.
        const int wait = static_cast<int>(std::ceil(std::max(0.0, ad.closeDelay - screen.secondsShown(now)) - 1e-4));
        setText(fullScreenBody, closable ? std::string("Thanks for watching") : fmt::format("Close in {}", wait));
        setText(closeLabel, "Close");
    }
}

void AdOverlay::Close() {
    platform::services().adScreen().requestClose(engine::Time::realtimeSinceStartup);
    // Refreshes now so the panel shows the outcome without waiting for the next late update.
    lateUpdate();
}

}  // namespace game
