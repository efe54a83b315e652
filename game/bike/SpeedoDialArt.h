#pragma once
// The speedometer's pictures, drawn in code at the exact pixel size they cover on screen so they
// stay sharp on any display: a dial (face, rim, ticks every 10 km/h, numbers every 30, a red band
// at the top end) and a needle, both square with the pivot at the centre.
//
// Angles follow the needle rule of SpeedoMeter: the needle image points at the top speed when
// unrotated, and the scale sweeps `sweepDegrees` clockwise from zero to the top speed, centred
// on straight up.
#include <memory>

#include "engine/render/UiDrawList.h"

namespace game::speedoArt {

struct DialLayout {
    float topSpeed = 210.0f;      // (km/h) the last number on the scale
    float sweepDegrees = 215.0f;  // from zero to top speed, clockwise
    float redFrom = 180.0f;       // (km/h) start of the red band
    int minorStep = 10;           // (km/h) between small ticks
    int majorStep = 30;           // (km/h) between numbered ticks
};

// Screen angle (degrees, counter-clockwise from +x) of a speed on the scale.
float scaleAngle(const DialLayout& layout, float kmh);

// The side (pixels) of a picture asked for at `size`: kept to 16 .. 2048.
int pictureSize(int size);

// Fills `out` (pictureSize(size) pixels square, RGBA8, rows top to bottom) and bumps its version.
void drawDial(engine::UiTexture& out, int size, const DialLayout& layout);
void drawNeedle(engine::UiTexture& out, int size, const DialLayout& layout);

}  // namespace game::speedoArt
