#pragma once
// The part of the screen a phone keeps free of its notch, camera cutout, rounded corners and home
// bar. UI lays out inside it; the desktop has none unless one is asked for (`--safe-area`, a
// scenario's "safe_area" step) to see how the game looks on such a phone.
//
// Either insets in pixels from each edge, or a preset that scales with the screen's short side so
// it stays right when the window or the scenario's screen changes size:
//   notch        a cutout on the left (the phone turned with its top to the left), a home bar
//   notch-right  the same turned the other way
//   notch-both   insets on both sides, as some phones keep them symmetric in landscape
#include <string>
#include <string_view>

namespace engine {

struct SafeInsets {
    int left = 0, top = 0, right = 0, bottom = 0;  // (px)
    bool operator==(const SafeInsets&) const = default;
};

struct SafeArea {
    enum class Kind { Pixels, Notch, NotchRight, NotchBoth };
    Kind kind = Kind::Pixels;
    SafeInsets pixels;  // for Kind::Pixels

    static constexpr float kCutout = 0.12f;   // notch presets: the cutout's depth, share of the short side
    static constexpr float kHomeBar = 0.05f;  // ... the home bar's height
    static constexpr float kMaxShare = 0.4f;  // the insets of one axis together leave at least 60 % of it

    // "L,T,R,B" in whole pixels (each 0 .. 4096), a preset name, or "none". False with `error` set.
    static bool parse(std::string_view text, SafeArea& out, std::string& error);
    // The insets on a screen of that size (px), never taking more than kMaxShare of an axis.
    SafeInsets insetsFor(int width, int height) const;
    bool none() const { return kind == Kind::Pixels && pixels == SafeInsets{}; }
};

}  // namespace engine
