#pragma once
// Finds what a player would see as a broken layout on the current screen shape: texts and buttons
// cut by the screen's edge or reaching into the safe area's insets (a notch), a text running out of its box, a text or button partly hidden by an
// opaque image drawn over it or running into one drawn under it, and two texts or buttons drawn
// over each other.
//
// An opaque image (alpha at least kCoverAlpha) that holds a control whole is a panel over it, and
// hides it on purpose; only a part-cover is reported. Texts are measured by their glyphs, so a
// label in a wide box does not count as overlapping its neighbours.
#include <string>
#include <vector>

namespace engine {

class UiSystem;

// An image at least this opaque reads as a box or a panel (instruction bars are near 0.45).
inline constexpr float kCoverAlpha = 0.4f;

// One line per problem ("/Canvas/Hint overlaps /Canvas/InstructionBar/InstructionText"); empty when clean.
std::vector<std::string> findLayoutProblems(const UiSystem& ui);

}  // namespace engine
