/*
 * Rasterises the icon by testing signed-distance shapes at points in a unit square, so one set of
 * proportions serves each size. For each pixel, drawAppIcon calls sample at four points; sample
 * turns distances into edge coverage and stacks background, ramp and bike with over. Colours stay
 * unpremultiplied between layers, and are weighted by alpha only while the four samples are
 * averaged.
 */
#include "engine/render/AppIcon.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Shapes as signed distances in unit coordinates (0..1, y down): negative inside.
float roundedSquare(float x, float y, float half, float radius) {
    const float qx = std::abs(x - 0.5f) - (half - radius);
    const float qy = std::abs(y - 0.5f) - (half - radius);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    // Inside the inner square the first term is 0 and the min term supplies the negative depth: at
    // the centre, half 0.46 and radius 0.12 give -0.34 - 0.12 = -0.46.
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

float ring(float x, float y, float cx, float cy, float r, float width) {
    return std::abs(circle(x, y, cx, cy, r)) - width * 0.5f;
}

// A thick segment from (ax, ay) to (bx, by).
float segment(float x, float y, float ax, float ay, float bx, float by, float width) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    // Clamping the projection to the ends gives round caps. The two end points must differ, or
    // this divides by zero.
    const float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - dx * t, py - dy * t) - width * 0.5f;
}

struct Rgba {
    float r, g, b, a;
};

Rgba over(Rgba top, Rgba under) {
    const float a = top.a + under.a * (1 - top.a);
    // Two fully transparent layers would otherwise divide by zero in mix.
    if (a <= 0) return {0, 0, 0, 0};
    auto mix = [&](float t, float u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

// Coverage of a shape at one sample: 1 inside, 0 outside, a pixel-wide edge between.
float cover(float distance, float pixel) { return std::clamp(0.5f - distance / pixel, 0.0f, 1.0f); }

Rgba sample(float x, float y, float pixel) {
    Rgba c{0, 0, 0, 0};
    const float body = roundedSquare(x, y, 0.46f, 0.12f);
    const float shade = std::clamp(y, 0.0f, 1.0f);
    c = over({1.0f, 0.62f - 0.22f * shade, 0.12f, cover(body, pixel)}, c);
    // The ramp: a wedge rising to the right, clipped to the square.
    const float ramp = std::max({y - 0.86f, (0.86f - y) - (x - 0.18f) * 0.55f, x - 0.92f, body});
    c = over({0.22f, 0.16f, 0.12f, cover(ramp, pixel)}, c);
    // The bike, front wheel up.
    const Rgba ink{1, 1, 1, 1};
    const float wheels = std::min(ring(x, y, 0.36f, 0.62f, 0.11f, 0.045f), ring(x, y, 0.66f, 0.44f, 0.11f, 0.045f));
    const float frame =
        std::min({segment(x, y, 0.36f, 0.62f, 0.50f, 0.45f, 0.05f), segment(x, y, 0.50f, 0.45f, 0.66f, 0.44f, 0.05f),
                  segment(x, y, 0.50f, 0.45f, 0.58f, 0.30f, 0.05f), segment(x, y, 0.58f, 0.30f, 0.66f, 0.44f, 0.04f)});
    const float rider = std::min(circle(x, y, 0.47f, 0.22f, 0.055f), segment(x, y, 0.47f, 0.27f, 0.44f, 0.42f, 0.06f));
    // The min merges the strokes into one shape before coverage is taken, so overlapping edges are
    // not blended twice.
    c = over({ink.r, ink.g, ink.b, cover(std::min({wheels, frame, rider}), pixel)}, c);
    return c;
}

}  // namespace

FrameImage drawAppIcon(int size) {
    size = std::max(size, 16);
    FrameImage image;
    image.width = image.height = size;
    image.rgba.resize(size_t(size) * size_t(size) * 4);
    const float pixel = 1.0f / float(size);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            // 2 x 2 samples per pixel keep thin strokes smooth at 16 px.
            Rgba sum{0, 0, 0, 0};
            for (int s = 0; s < 4; ++s) {
                const float x = (float(px) + 0.25f + 0.5f * float(s % 2)) * pixel;
                const float y = (float(py) + 0.25f + 0.5f * float(s / 2)) * pixel;
                const Rgba c = sample(x, y, pixel);
                sum = {sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
            }
            uint8_t* out = image.rgba.data() + (size_t(py) * size_t(size) + size_t(px)) * 4;
            const float a = sum.a / 4;
            auto channel = [&](float premultiplied) {
                // Both sums span the same four samples, so dividing by sum.a restores the plain
                // colour: one opaque orange sample and three empty ones give full orange at alpha
                // 0.25, not darkened orange.
                return uint8_t(std::lround(std::clamp(a > 0 ? premultiplied / sum.a : 0.0f, 0.0f, 1.0f) * 255));
            };
            out[0] = channel(sum.r);
            out[1] = channel(sum.g);
            out[2] = channel(sum.b);
            out[3] = uint8_t(std::lround(a * 255));
        }
    return image;
}

}  // namespace engine
