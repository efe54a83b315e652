#pragma once
// Menus without a pointer: arrow keys, Tab and a gamepad's d-pad or left stick move a focus over
// the buttons and sliders a pointer could press right now, and Return, Space or the gamepad's A
// press the focused one. Works on any scene's ordinary UI with no set-up:
//
// - Candidates are the interactable, navigable selectables whose centre is on screen and not
//   covered: a panel drawn over the rest hides what lies under it, so the focus stays in the
//   panel on top without the panel saying so.
// - When a panel opens over the focused control, the focus lands on the new panel's default: the
//   candidate marked `navigationDefault`, else the first in draw order. When that panel closes,
//   the focus goes back to the control it covered.
// - The first key press only shows the focus; submit with nothing focused presses the default, so
//   a single Return answers a "Tap to start". When the marked default is switched off itself
//   (its panel is open, the control hidden or not interactable), that submit only shows the
//   focus: pressing the first control instead could as well be a Back.
// - Left and right on a slider move its value by a tenth of its range.
// - A pointer press hides the focus frame until the next navigation key; a submit while it is
//   hidden is one with nothing focused.
//
// Cancel is not handled here: it is the device's back key (Escape, the gamepad's Start), which
// each scene's controller answers.
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/ui/Selectable.h"

namespace engine {

class UiSystem;
struct UiDrawList;

class UiNavigation {
public:
    // (px) width of the focus frame, and its colour.
    float frameWidth = 3.0f;
    Color frameColor{1.0f, 0.85f, 0.1f, 1.0f};

    // Reads this frame's navigation input and moves or presses; called in the UI pass.
    void update(UiSystem& ui);
    void pointerPressed() { visible_ = false; }

    Selectable* focused() const { return focused_.get(); }
    bool frameVisible() const { return visible_ && focused_.get(); }
    // The candidates as of now, in draw order.
    std::vector<Selectable*> candidates(const UiSystem& ui) const;
    // Appends the focus frame around the focused control (the UI's last draw).
    void appendFrame(UiDrawList& list) const;

private:
    enum class Move { None, Up, Down, Left, Right, Next, Previous };
    Move readMove();
    void focus(Selectable* s);
    Selectable* neighbour(const std::vector<Selectable*>& all, Move move) const;

    static constexpr size_t kCoveredDepth = 8;  // panels over panels remembered
    Ref<Selectable> focused_;
    std::vector<Ref<Selectable>> covered_;  // focus before each panel that covered it, newest last
    bool visible_ = false;
    Vec2 stick_{0, 0};  // last left-stick direction, so a held stick moves once
};

}  // namespace engine
