/*
 * Turns safe-area text into a SafeArea, and a SafeArea into pixel insets for one screen size.
 * parse stores a preset only as its kind, so insetsFor works out the numbers afresh for each size,
 * and presets and explicit pixels alike end in the same shrinking step.
 */
#include "engine/core/SafeArea.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace engine {

bool SafeArea::parse(std::string_view text, SafeArea& out, std::string& error) {
    struct Named {
        std::string_view name;
        Kind kind;
    };
    for (const Named& n : {Named{"notch", Kind::Notch}, Named{"notch-right", Kind::NotchRight},
                           Named{"notch-both", Kind::NotchBoth}, Named{"none", Kind::Pixels}})
        if (text == n.name) {
            // "none" becomes Pixels with four zero insets, the state that none() tests for.
            out = SafeArea{n.kind, {}};
            return true;
        }
    int v[4] = {};
    std::string_view rest = text;
    for (int i = 0; i < 4; ++i) {
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v[i]);
        const bool last = i == 3;
        // The length test comes before *end, so text that stops early is not read past its end:
        // "10,0,0" fails at the third number because no comma follows.
        if (ec != std::errc() || v[i] < 0 || v[i] > 4096 || end == rest.data() ||
            (last ? end != rest.data() + rest.size() : (end == rest.data() + rest.size() || *end != ','))) {
            error = "expected L,T,R,B in whole pixels (0 .. 4096 each) or notch, notch-right, notch-both, none";
            return false;
        }
        rest.remove_prefix(static_cast<size_t>(end - rest.data()) + (last ? 0 : 1));
    }
    out = SafeArea{Kind::Pixels, {v[0], v[1], v[2], v[3]}};
    return true;
}

SafeInsets SafeArea::insetsFor(int width, int height) const {
    SafeInsets s = pixels;
    const int shortSide = std::max(0, std::min(width, height));
    const int cutout = static_cast<int>(std::lround(kCutout * static_cast<float>(shortSide)));
    const int homeBar = static_cast<int>(std::lround(kHomeBar * static_cast<float>(shortSide)));
    switch (kind) {
        case Kind::Pixels: break;
        case Kind::Notch: s = {cutout, 0, 0, homeBar}; break;
        case Kind::NotchRight: s = {0, 0, cutout, homeBar}; break;
        case Kind::NotchBoth: s = {cutout, 0, cutout, homeBar}; break;
    }
    // Insets larger than a small screen leave a sliver to lay out in: shrink them in proportion.
    auto fit = [](int& a, int& b, int side) {
        const int most = static_cast<int>(kMaxShare * static_cast<float>(std::max(side, 0)));
        if (a + b <= most) return;
        // Here a + b exceeds most, which is at least 0, so the divisor is positive. Insets 60 and
        // 20 on a side of 100 give most = 40 and k = 0.5, so 30 and 10.
        const float k = static_cast<float>(most) / static_cast<float>(a + b);
        a = static_cast<int>(static_cast<float>(a) * k);
        b = static_cast<int>(static_cast<float>(b) * k);
    };
    fit(s.left, s.right, width);
    fit(s.bottom, s.top, height);
    return s;
}

}  // namespace engine
