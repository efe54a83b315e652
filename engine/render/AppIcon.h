#pragma once
// The game's icon, drawn in code so the window icon and the installed icon files are one picture
// at every size: a bike on its back wheel over a ramp, on an orange rounded square.
#include "engine/render/Screenshot.h"

namespace engine {

// A size x size RGBA picture (rows top to bottom); sizes below 16 are drawn at 16.
FrameImage drawAppIcon(int size);

}  // namespace engine
