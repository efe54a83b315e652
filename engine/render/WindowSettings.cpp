/*
 * Moves the player's display settings between a plain struct and single keys in the preference
 * store. Loading starts from the struct's defaults and overwrites a member only when its stored
 * value is accepted, so one bad key leaves the others alone. Sizes and corners are taken there as
 * plain ints; fittedTo judges them once the desktop size is known and returns an adjusted copy.
 * Saving uses the same keys, so a key's name and stored type must change on both sides together.
 */
#include "engine/render/WindowSettings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Preferences.h"

namespace engine {
namespace {

constexpr const char* kVersionKey = "settings.version";
constexpr const char* kWidth = "window.width";
constexpr const char* kHeight = "window.height";
constexpr const char* kX = "window.x";
constexpr const char* kY = "window.y";
constexpr const char* kFullscreen = "window.fullscreen";
constexpr const char* kVsync = "display.vsync";
constexpr const char* kFpsCap = "display.fpsCap";
constexpr const char* kUiScale = "display.uiScale";

constexpr int kNoValue = -0x7fffffff;  // a stored int never takes this value

// The stored int, or nothing when the key is missing; a key of another type warns.
std::optional<int> readInt(const char* key) {
    if (!Preferences::hasKey(key)) return std::nullopt;
    const int v = Preferences::getInt(key, kNoValue);
    // The key exists at this point, so getting the fallback back is taken to mean a value of
    // another type.
    if (v == kNoValue) {
        log::warning("Settings: {} is not a whole number; using the default", key);
        return std::nullopt;
    }
    return v;
}

bool readBool(const char* key, bool fallback) {
    const auto v = readInt(key);
    if (!v) return fallback;
    // Flags are stored as ints, so a 2 warns here, while a missing or mistyped key has already
    // come back empty from readInt.
    if (*v != 0 && *v != 1) {
        log::warning("Settings: {} is {}, not 0 or 1; using the default", key, *v);
        return fallback;
    }
    return *v == 1;
}

}  // namespace

WindowSettings WindowSettings::load() {
    WindowSettings s;
    // Only warns: reading goes on with the keys known here, and a missing version is accepted
    // silently.
    if (const auto version = readInt(kVersionKey); version && *version > kVersion)
        log::warning("Settings were written by a newer version ({}); keeping what this version knows", *version);
    if (const auto w = readInt(kWidth)) s.width = *w;
    if (const auto h = readInt(kHeight)) s.height = *h;
    s.x = readInt(kX);
    s.y = readInt(kY);
    // Half a corner is no position: x = 100 without a y clears both.
    if (s.x.has_value() != s.y.has_value()) s.x = s.y = std::nullopt;
    s.fullscreen = readBool(kFullscreen, s.fullscreen);
    s.vsync = readBool(kVsync, s.vsync);
    if (const auto cap = readInt(kFpsCap)) {
        if (*cap == 0 || *cap == 30 || *cap == 60) s.fpsCap = *cap;
        else log::warning("Settings: {} is {}, not 0, 30 or 60; using the default", kFpsCap, *cap);
    }
    if (Preferences::hasKey(kUiScale)) {
        // NaN as the fallback fails isfinite, so a value of another type ends in the same warning
        // as 2.0, which is out of range.
        const float scale = Preferences::getFloat(kUiScale, std::nanf(""));
        if (std::isfinite(scale) && scale >= kUiScaleMin && scale <= kUiScaleMax) s.uiScale = scale;
        else
            log::warning("Settings: {} is not a number in {} .. {}; using the default", kUiScale, kUiScaleMin,
                         kUiScaleMax);
    }
    return s;
}

void WindowSettings::save() const {
    Preferences::setInt(kVersionKey, kVersion);
    Preferences::setInt(kWidth, width);
    Preferences::setInt(kHeight, height);
    if (x && y) {
        Preferences::setInt(kX, *x);
        Preferences::setInt(kY, *y);
    } else {
        // Without the deletes, a corner from an earlier save would come back on the next load.
        Preferences::deleteKey(kX);
        Preferences::deleteKey(kY);
    }
    Preferences::setInt(kFullscreen, fullscreen ? 1 : 0);
    Preferences::setInt(kVsync, vsync ? 1 : 0);
    Preferences::setInt(kFpsCap, fpsCap);
    Preferences::setFloat(kUiScale, uiScale);
}

WindowSettings WindowSettings::fittedTo(int desktopWidth, int desktopHeight) const {
    WindowSettings s = *this;
    const WindowSettings defaults;
    // One short side resets both, before the desktop limit: 200 x 900 becomes 1280 x 720, then
    // 1024 x 720 on a 1024 x 768 desktop.
    if (s.width < kMinSize || s.height < kMinSize) {
        s.width = defaults.width;
        s.height = defaults.height;
    }
    if (desktopWidth >= kMinSize && desktopHeight >= kMinSize) {
        s.width = std::min(s.width, desktopWidth);
        s.height = std::min(s.height, desktopHeight);
        // The title bar (the top edge) must stay on the desktop, with enough of it to grab.
        constexpr int kGrab = 64;  // (px)
        // Uses the width already shrunk above. For a 1280 wide window on a 1920 wide desktop, x
        // from -1216 to 1856 is kept.
        if (s.x && s.y &&
            (*s.x + s.width < kGrab || *s.x > desktopWidth - kGrab || *s.y < 0 || *s.y > desktopHeight - kGrab))
            s.x = s.y = std::nullopt;
    }
    return s;
}

}  // namespace engine
