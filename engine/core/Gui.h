#pragma once
// State of the immediate-mode drawing pass (the onGUI hook). Nothing in the engine draws through it
// yet; components set the tint as the usual runtime lets them, and it keeps its value until set again.
#include "engine/math/Math.h"

namespace engine {

struct Gui {
    static inline Color color{1, 1, 1, 1};  // tint of immediate-mode drawing
};

}  // namespace engine
