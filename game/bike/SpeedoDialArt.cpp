#include "game/bike/SpeedoDialArt.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/math/Math.h"
#include "engine/ui/Font.h"

namespace game::speedoArt {
namespace {

using engine::Vec2;

struct Rgba {
    float r, g, b, a;
};

// Straight-alpha "over" of a colour with coverage onto a pixel.
void blend(uint8_t* px, const Rgba& c, float coverage) {
    const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    if (a <= 0) return;
    const float da = px[3] / 255.0f;
    const float oa = a + da * (1 - a);
    auto channel = [&](int i, float src) {
        const float dst = px[i] / 255.0f;
        const float v = oa > 0 ? (src * a + dst * da * (1 - a)) / oa : 0.0f;
        px[i] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    channel(0, c.r);
    channel(1, c.g);
    channel(2, c.b);
    px[3] = static_cast<uint8_t>(std::lround(oa * 255));
}

// Coverage of a pixel by a shape whose signed distance (px, negative inside) is d.
float cover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

float segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float t = std::clamp(glm::dot(p - a, ab) / std::max(1e-6f, glm::dot(ab, ab)), 0.0f, 1.0f);
    return glm::length(p - (a + ab * t));
}

struct Canvas {
    engine::UiTexture& tex;
    int size;
    float half;
    uint8_t* pixel(int x, int y) { return &tex.rgba[(static_cast<size_t>(y) * size + x) * 4]; }
    // Pixel centre in coordinates centred on the image, y up.
    Vec2 centre(int x, int y) const { return {x + 0.5f - half, half - (y + 0.5f)}; }

    template <class Dist> void fill(const Rgba& c, float reach, Dist&& dist) {
        // Only the rows and columns within `reach` of the centre can be touched.
        fillBox(c, Vec2(-reach), Vec2(reach), dist);
    }
    // Shades the pixels whose centres lie in the box [lo, hi] (centred coordinates, y up) and a
    // pixel around it: coverage reaches half a pixel past a shape's edge.
    template <class Dist> void fillBox(const Rgba& c, Vec2 lo, Vec2 hi, Dist&& dist) {
        const int x0 = std::max(0, static_cast<int>(std::floor(half + lo.x - 1)));
        const int x1 = std::min(size, static_cast<int>(std::ceil(half + hi.x + 1)));
        const int y0 = std::max(0, static_cast<int>(std::floor(half - hi.y - 1)));
        const int y1 = std::min(size, static_cast<int>(std::ceil(half - lo.y + 1)));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) blend(pixel(x, y), c, cover(dist(centre(x, y))));
    }
    void disc(float radius, const Rgba& c) {
        fill(c, radius, [&](Vec2 p) { return glm::length(p) - radius; });
    }
    void ring(float inner, float outer, const Rgba& c) {
        fill(c, outer, [&](Vec2 p) {
            const float r = glm::length(p);
            return std::max(r - outer, inner - r);
        });
    }
    void line(Vec2 a, Vec2 b, float width, const Rgba& c) {
        // A tick is a few pixels of a dial hundreds wide: its own box, not the dial's.
        const Vec2 pad(width);
        fillBox(c, glm::min(a, b) - pad, glm::max(a, b) + pad,
                [&](Vec2 p) { return segmentDistance(p, a, b) - width * 0.5f; });
    }
    // A band of the ring between two screen angles (degrees, a0 < a1).
    void arc(float inner, float outer, float a0, float a1, const Rgba& c) {
        const float mid = (a0 + a1) * 0.5f * engine::math::kDeg2Rad;
        const float halfSpan = (a1 - a0) * 0.5f * engine::math::kDeg2Rad;
        fill(c, outer, [&](Vec2 p) {
            const float r = glm::length(p);
            const float across = std::max(r - outer, inner - r);
            // Half a pixel off the ring already covers nothing, whatever the angle says.
            if (across >= 0.5f) return across;
            float off = std::atan2(p.y, p.x) - mid;
            off = std::remainder(off, 2.0f * static_cast<float>(M_PI));
            const float along = (std::abs(off) - halfSpan) * r;  // (px) past the band's end
            return std::max(across, along);
        });
    }
    // Text centred on a point, white coverage from the shipped font at `px` pixels.
    void text(const std::string& s, Vec2 where, int px, const Rgba& c) {
        engine::Font* font = engine::Font::regular();
        if (!font || px < 4) return;
        const engine::FontAtlas& atlas = font->atlas(px);
        if (!atlas.texture) return;
        const engine::UiTexture& glyphs = *atlas.texture;
        float width = 0;
        for (char ch : s)
            if (const engine::Glyph* g = atlas.find(static_cast<unsigned char>(ch))) width += g->advance;
        // The pen starts left of centre; the baseline sits so cap height is centred on the point.
        float pen = where.x - width * 0.5f;
        const float baseline = where.y - atlas.ascent * 0.36f;
        for (char ch : s) {
            const engine::Glyph* g = atlas.find(static_cast<unsigned char>(ch));
            if (!g) continue;
            const int gw = static_cast<int>(std::lround((g->uvMax.x - g->uvMin.x) * glyphs.width));
            const int gh = static_cast<int>(std::lround((g->uvMax.y - g->uvMin.y) * glyphs.height));
            const int u0 = static_cast<int>(std::lround(g->uvMin.x * glyphs.width));
            const int v0 = static_cast<int>(std::lround(g->uvMin.y * glyphs.height));
            // Top-left of the glyph in image pixels (rows down).
            const int left = static_cast<int>(std::lround(half + pen + g->quadMin.x));
            const int top = static_cast<int>(std::lround(half - (baseline + g->quadMax.y)));
            for (int j = 0; j < gh; ++j)
                for (int i = 0; i < gw; ++i) {
                    const int x = left + i, y = top + j;
                    if (x < 0 || y < 0 || x >= size || y >= size) continue;
                    const int u = u0 + i, v = v0 + j;
                    if (u < 0 || v < 0 || u >= glyphs.width || v >= glyphs.height) continue;
                    blend(pixel(x, y), c, glyphs.alpha(u, v) / 255.0f);
                }
            pen += g->advance;
        }
    }
};

Canvas begin(engine::UiTexture& out, int size) {
    size = pictureSize(size);
    out.width = out.height = size;
    out.rgba.assign(static_cast<size_t>(size) * size * 4, 0);
    return Canvas{out, size, size * 0.5f};
}

Vec2 polar(float radius, float degrees) {
    const float a = degrees * engine::math::kDeg2Rad;
    return {radius * std::cos(a), radius * std::sin(a)};
}

constexpr Rgba kFace{0.07f, 0.08f, 0.10f, 0.9f};
constexpr Rgba kRim{0.78f, 0.80f, 0.84f, 1.0f};
constexpr Rgba kTick{0.95f, 0.95f, 0.95f, 1.0f};
constexpr Rgba kRed{0.92f, 0.16f, 0.12f, 1.0f};
constexpr Rgba kNeedle{1.0f, 0.36f, 0.08f, 1.0f};
constexpr Rgba kHub{0.16f, 0.17f, 0.2f, 1.0f};

}  // namespace

int pictureSize(int size) { return std::clamp(size, 16, 2048); }

float scaleAngle(const DialLayout& layout, float kmh) {
    const float start = 90.0f + layout.sweepDegrees * 0.5f;
    const float top = layout.topSpeed > 0 ? layout.topSpeed : 1.0f;
    return start - layout.sweepDegrees * std::clamp(kmh / top, 0.0f, 1.0f);
}

void drawDial(engine::UiTexture& out, int size, const DialLayout& layout) {
    Canvas c = begin(out, size);
    const float R = c.half;
    c.disc(R * 0.97f, kFace);
    c.ring(R * 0.93f, R * 0.98f, kRim);
    c.arc(R * 0.80f, R * 0.88f, scaleAngle(layout, layout.topSpeed), scaleAngle(layout, layout.redFrom), kRed);
    const int step = std::max(1, layout.minorStep);
    for (int v = 0; v <= static_cast<int>(layout.topSpeed + 0.5f); v += step) {
        const bool major = layout.majorStep > 0 && v % layout.majorStep == 0;
        const float a = scaleAngle(layout, static_cast<float>(v));
        const Rgba& colour = v >= layout.redFrom ? kRed : kTick;
        const float inner = major ? R * 0.74f : R * 0.80f;
        c.line(polar(inner, a), polar(R * 0.89f, a), std::max(1.0f, R * (major ? 0.035f : 0.018f)), colour);
        if (major) c.text(std::to_string(v), polar(R * 0.6f, a), static_cast<int>(std::lround(R * 0.16f)), kTick);
    }
    c.text("km/h", {0, -R * 0.42f}, static_cast<int>(std::lround(R * 0.15f)), kRim);
    out.version++;
}

void drawNeedle(engine::UiTexture& out, int size, const DialLayout& layout) {
    Canvas c = begin(out, size);
    const float R = c.half;
    const float a = scaleAngle(layout, layout.topSpeed);
    const Vec2 dir = polar(1.0f, a), side(-dir.y, dir.x);
    const Vec2 tip = dir * (R * 0.86f), tail = dir * (-R * 0.16f);
    const float base = R * 0.045f;
    // A slim wedge from a wide tail to the tip, as the intersection of its three edges.
    const Vec2 corners[3] = {tip, tail + side * base, tail - side * base};
    c.fill(kNeedle, R, [&](Vec2 p) {
        float d = -1e9f;
        for (int i = 0; i < 3; ++i) {
            const Vec2 e0 = corners[i], e1 = corners[(i + 1) % 3];
            const Vec2 n = glm::normalize(Vec2(e1.y - e0.y, e0.x - e1.x));
            d = std::max(d, glm::dot(p - e0, n));
        }
        return d;
    });
    c.disc(R * 0.11f, kHub);
    c.ring(R * 0.09f, R * 0.115f, kRim);
    out.version++;
}

}  // namespace game::speedoArt
