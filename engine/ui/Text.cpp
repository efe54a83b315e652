/*
 * Turns a string into positioned glyph quads and adds them to a UI mesh. Text is decoded to code
 * points, broken into lines and measured in atlas pixels, then scaled to canvas units and aligned
 * in the rectangle. The quads are kept until an input to the layout changes, and a version number
 * tells the label's picture when it is out of date. buildMesh draws an upright label as one quad
 * from the shared label image, and falls back to a quad per glyph when that is not possible.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

using Codepoints = std::vector<uint32_t>;

// Picks the sequence length by the size of the code point; the lead byte takes the top bits and
// the bytes after it six bits each. U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and the low six bits are
// 0x29.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Pen-advance width in atlas pixels.
float measure(Font& font, const FontAtlas& atlas, const Codepoints& cps) {
    float w = 0;
    for (size_t i = 0; i < cps.size(); ++i) {
        if (const Glyph* g = atlas.find(cps[i])) w += g->advance;
        // Kerning belongs to a pair, so the last code point adds none.
        if (i + 1 < cps.size()) w += font.kerning(cps[i], cps[i + 1], atlas.pixelSize);
    }
    return w;
}

// Greedy word wrap; `maxWidth` in atlas pixels, <= 0 for no wrapping.
std::vector<Codepoints> breakLines(Font& font, const FontAtlas& atlas, const Codepoints& all, float maxWidth) {
    std::vector<Codepoints> lines;
    Codepoints paragraph;
    auto flushParagraph = [&] {
        // Without wrapping the paragraph is kept as it stands, including runs of spaces, which the
        // wrapping path below reduces to one.
        if (maxWidth <= 0) {
            lines.push_back(paragraph);
            return;
        }
        Codepoints line, word;
        auto place = [&] {
            if (word.empty()) return;
            Codepoints candidate = line;
            if (!candidate.empty()) candidate.push_back(' ');
            candidate.insert(candidate.end(), word.begin(), word.end());
            // The whole candidate is measured again, so the space and the kerning across it count
            // towards the width. A word wider than maxWidth is accepted on an empty line and
            // overflows rather than being split.
            if (line.empty() || measure(font, atlas, candidate) <= maxWidth) {
                line = std::move(candidate);
            } else {
                lines.push_back(line);
                line = word;
            }
            word.clear();
        };
        for (uint32_t cp : paragraph) {
            if (cp == ' ') place();
            else word.push_back(cp);
        }
        // The last word has no space after it to place it. The line is then pushed even when
        // empty, which keeps blank lines in the text.
        place();
        lines.push_back(line);
    };
    for (uint32_t cp : all) {
        if (cp == '\n') {
            flushParagraph();
            paragraph.clear();
        } else if (cp != '\r') {
            paragraph.push_back(cp);
        }
    }
    // The text after the last newline is a paragraph too, so an empty string still gives one empty
    // line.
    flushParagraph();
    return lines;
}

}  // namespace

Font* Text::font() const { return fontStyle == FontStyle::Bold ? Font::bold() : Font::regular(); }

int Text::pixelSize() const {
    const Canvas* c = canvas();
    const float scale = c ? c->scaleFactor() : 1.0f;
    // A font size of 14 on a canvas scaled by 1.5 asks for a 21 px atlas. The floor of 1 keeps
    // tiny scales from asking for size 0.
    return std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * scale)));
}

std::vector<Text::Line> Text::layout() const {
    Font* f = font();
    const RectTransform* rt = rectTransformOrNull();
    if (!f || fontSize <= 0) return {};
    const FontAtlas& atlas = f->atlas(pixelSize());
    const float k = static_cast<float>(fontSize) / static_cast<float>(atlas.pixelSize);  // canvas units per px
    const Rect r = rt ? rt->rect() : Rect{};
    // breakLines measures in atlas pixels, so the rectangle's width is divided by k to match. With
    // no rectangle there is no width to wrap to.
    const float wrapWidth = wrap && rt ? r.width / k : 0.0f;
    const std::vector<Codepoints> lines = breakLines(*f, atlas, decodeUtf8(text), wrapWidth);

    const float lineHeight = atlas.lineHeight() * k * lineSpacing;
    const float total = lineHeight * static_cast<float>(lines.size());
    // Relies on TextAnchor listing its values row by row, three to a row: LowerCenter is 7, giving
    // row 2 and column 1. Reordering the enum would break the alignment.
    const int row = static_cast<int>(alignment) / 3, column = static_cast<int>(alignment) % 3;
    float top = r.y + r.height;                                // upper
    if (row == 1) top = r.y + r.height * 0.5f + total * 0.5f;  // middle
    if (row == 2) top = r.y + total;                           // lower

    std::vector<Line> out;
    for (size_t i = 0; i < lines.size(); ++i) {
        const float width = measure(*f, atlas, lines[i]) * k;
        float x = r.x;
        if (column == 1) x = r.x + (r.width - width) * 0.5f;
        if (column == 2) x = r.x + r.width - width;
        Line line;
        for (uint32_t cp : lines[i]) appendUtf8(line.text, cp);
        // The y axis points up, so line i has its bottom edge i + 1 line heights below the top of
        // the block.
        line.box = {x, top - lineHeight * static_cast<float>(i + 1), width, lineHeight};
        out.push_back(std::move(line));
    }
    return out;
}

float Text::preferredWidth() const {
    Font* f = font();
    if (!f || fontSize <= 0) return 0;
    const FontAtlas& atlas = f->atlas(pixelSize());
    float widest = 0;
    // A wrap width of 0 breaks only at newlines, so the result does not depend on the current
    // rectangle.
    for (const Codepoints& line : breakLines(*f, atlas, decodeUtf8(text), 0))
        widest = std::max(widest, measure(*f, atlas, line));
    return widest * static_cast<float>(fontSize) / static_cast<float>(atlas.pixelSize);
}

float Text::preferredHeight() const {
    Font* f = font();
    if (!f || fontSize <= 0) return 0;
    const FontAtlas& atlas = f->atlas(pixelSize());
    const auto lines = breakLines(*f, atlas, decodeUtf8(text), 0);
    return atlas.lineHeight() * static_cast<float>(fontSize) / static_cast<float>(atlas.pixelSize) * lineSpacing *
           static_cast<float>(lines.size());
}

const std::vector<Text::GlyphQuad>& Text::glyphQuads(const FontAtlas& atlas) {
    // The rectangle is used unchecked; buildMesh has already returned if there is none.
    const Rect r = rectTransformOrNull()->rect();
    LaidOut& c = laidOut_;
    // A hit needs all the inputs compared here to match, so a new field that affects the layout
    // must be added both to this test and to the copies below. The returned reference is to the
    // stored quads, which the next miss overwrites.
    if (c.atlas == &atlas && c.text == text && c.fontSize == fontSize && c.width == r.width && c.height == r.height &&
        c.lineSpacing == lineSpacing && c.alignment == static_cast<int>(alignment) && c.wrap == wrap)
        return c.quads;
    c.text = text;
    c.atlas = &atlas;
    c.fontSize = fontSize;
    c.width = r.width;
    c.height = r.height;
    c.lineSpacing = lineSpacing;
    c.alignment = static_cast<int>(alignment);
    c.wrap = wrap;
    c.quads.clear();
    // Tells addPicture that a picture made from the earlier quads no longer fits.
    ++layoutVersion_;
    Font* f = font();
    const float k = static_cast<float>(fontSize) / static_cast<float>(atlas.pixelSize);
    const float lineHeight = atlas.lineHeight() * k * lineSpacing;
    // Extra spacing is split above and below the glyphs.
    const float baselineDrop = atlas.ascent * k + (lineHeight - atlas.lineHeight() * k) * 0.5f;
    for (const Line& line : layout()) {
        // The pen starts on the baseline: from the top of the line's box, down by the ascent and
        // half of the extra spacing.
        Vec2 pen = Vec2(line.box.x, line.box.y + lineHeight - baselineDrop);
        const Codepoints cps = decodeUtf8(line.text);
        for (size_t i = 0; i < cps.size(); ++i) {
            const Glyph* g = atlas.find(cps[i]);
            if (!g) continue;
            // A glyph with no width, such as a space, adds no quad but still moves the pen.
            if (g->quadMax.x > g->quadMin.x) c.quads.push_back({pen + g->quadMin * k, pen + g->quadMax * k, g->uvMin, g->uvMax});
            pen.x += g->advance * k;
            if (i + 1 < cps.size()) pen.x += f->kerning(cps[i], cps[i + 1], atlas.pixelSize) * k;
        }
    }
    return c.quads;
}

namespace {

// The atlas's coverage at (u, v) as the GPU's bilinear filter reads it (clamped to the edge).
float sampleCoverage(const UiTexture& atlas, float u, float v) {
    // Texel centres lie at half positions, so 0.5 is taken off: u * width = 3.5 gives s = 3 and
    // weight 0, which reads texel 3 alone.
    const float s = u * float(atlas.width) - 0.5f, t = v * float(atlas.height) - 0.5f;
    const float fs = std::floor(s), ft = std::floor(t);
    const float ws = s - fs, wt = t - ft;
    auto at = [&](int x, int y) {
        x = std::clamp(x, 0, atlas.width - 1);
        y = std::clamp(y, 0, atlas.height - 1);
        return float(atlas.alpha(x, y));
    };
    const int x = int(fs), y = int(ft);
    const float top = at(x, y) + (at(x + 1, y) - at(x, y)) * ws;
    const float bottom = at(x, y + 1) + (at(x + 1, y + 1) - at(x, y + 1)) * ws;
    return (top + (bottom - top) * wt) / 255.0f;
}

// The first pixel whose centre is at or right of `edge` (px).
int firstCentreFrom(float edge) { return int(std::ceil(edge - 0.5f)); }

}  // namespace

bool Text::addPicture(Picture& p, const std::vector<GlyphQuad>& quads, const FontAtlas& atlas, const Affine2& toScreen,
                      Color c, const Color* shadow, UiMesh& out) {
    LabelCache& cache = LabelCache::shared();
    // The diagonal terms are the full scale only because buildMesh sends no turned or mirrored
    // label here.
    const Vec2 scale(toScreen.axisX.x, toScreen.axisY.y);
    const Vec2 origin = toScreen.apply({0, 0});  // (px) of the label's local (0, 0)
    const Vec2 whole(std::floor(origin.x), std::floor(origin.y));
    // Splits the origin into whole pixels and a remainder: 10.25 gives 10 and 0.25. Only the
    // remainder affects the picture, so a label that moves by whole pixels keeps it.
    const Vec2 phase = origin - whole;
    const bool withShadow = shadow != nullptr;
    // The colours are not compared, because the picture stores coverage alone and the colours go
    // in with the vertices; a fade or a tint costs no redraw. A slot the cache no longer holds
    // does force one.
    if (p.layout != layoutVersion_ || p.scale != scale || p.phase != phase || p.shadow != withShadow ||
        (withShadow && p.shadowOffset != shadowOffset) || (!p.empty && !cache.holds(p.slot))) {
        // The glyph quads' corners from the pixel the origin is in, placed as the rasteriser places
        // vertices (on a grid of 1/256 px): a quad edge on a pixel centre takes that pixel or not
        // as it would have, and a label keeps its glyph-quad look. The text's quads come first,
        // then the shadow's.
        struct Box {
            float x0, y0, x1, y1;
        };
        static thread_local std::vector<Box> boxes;
        boxes.clear();
        auto snap = [](float v) { return std::round(v * 256.0f) / 256.0f; };
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        auto addLayer = [&](Vec2 offset) {
            for (const GlyphQuad& q : quads) {
                const Vec2 a = toScreen.apply(q.a + offset) - whole, b = toScreen.apply(q.b + offset) - whole;
                const Box box{snap(a.x), snap(a.y), snap(b.x), snap(b.y)};
                boxes.push_back(box);
                x0 = std::min(x0, box.x0);
                y0 = std::min(y0, box.y0);
                x1 = std::max(x1, box.x1);
                y1 = std::max(y1, box.y1);
            }
        };
        addLayer({0, 0});
        if (withShadow) addLayer(shadowOffset);
        // A pixel belongs to the box when its centre does: edges at 2.6 and 5.4 give first centres
        // 3 and 5, so the width is 2 and pixels 3 and 4 are covered.
        const int left = firstCentreFrom(x0), bottom = firstCentreFrom(y0);
        const int width = firstCentreFrom(x1) - left, height = firstCentreFrom(y1) - bottom;
        p.layout = layoutVersion_;
        p.scale = scale;
        p.phase = phase;
        p.shadow = withShadow;
        p.shadowOffset = shadowOffset;
        p.left = left;
        p.bottom = bottom;
        p.empty = width <= 0 || height <= 0;
        if (!p.empty) {
            const std::optional<LabelCache::Slot> slot = cache.place(width, height, &p.slot);
            if (!slot) {
                // glyphQuads has raised layoutVersion_ to at least 1 by now, so 0 can never match
                // and the next draw tries again.
                p.layout = 0;
                return false;
            }
            p.slot = *slot;
            // Coverage of overlapping glyphs is laid over each other, as blending them one by one
            // in one colour would give: the text's in the first of each pair, the shadow's after it.
            static thread_local std::vector<float> coverage;
            coverage.assign(size_t(width) * size_t(height) * 2, 0.0f);
            const UiTexture& tex = *atlas.texture;
            for (size_t k = 0; k < boxes.size(); ++k) {
                // With a shadow, boxes holds the quads twice over: of 5 quads, box 7 is quad 2 in
                // layer 1, the shadow.
                const GlyphQuad& q = quads[k % quads.size()];
                const size_t layer = k / quads.size();
                const Box& box = boxes[k];
                if (box.x1 <= box.x0 || box.y1 <= box.y0) continue;
                const int i0 = firstCentreFrom(box.x0) - left, i1 = firstCentreFrom(box.x1) - left;
                const int j0 = firstCentreFrom(box.y0) - bottom, j1 = firstCentreFrom(box.y1) - bottom;
                for (int j = std::max(j0, 0); j < std::min(j1, height); ++j) {
                    const float cy = float(bottom + j) + 0.5f;
                    // The quad's bottom edge has the glyph's last atlas row (uvMax.y).
                    const float v = q.uvMax.y + (cy - box.y0) / (box.y1 - box.y0) * (q.uvMin.y - q.uvMax.y);
                    // j counts up from the bottom while the picture's rows run down from the top,
                    // so the row is flipped. The factor 2 steps over the pairs, and layer picks
                    // the channel within a pair.
                    float* row = coverage.data() + size_t(height - 1 - j) * size_t(width) * 2 + layer;
                    for (int i = std::max(i0, 0); i < std::min(i1, width); ++i) {
                        const float cx = float(left + i) + 0.5f;
                        const float u = q.uvMin.x + (cx - box.x0) / (box.x1 - box.x0) * (q.uvMax.x - q.uvMin.x);
                        const float a = sampleCoverage(tex, u, v);
                        // Two overlapping coverages of 0.5 give 0.5 + 0.5 * 0.5 = 0.75, so the
                        // result cannot pass 1 as a plain sum could.
                        row[size_t(i) * 2] = a + row[size_t(i) * 2] * (1.0f - a);
                    }
                }
            }
            // The slot is a window in a wider image, so rows are kWidth * 2 bytes apart here but
            // width * 2 values apart in coverage.
            uint8_t* texels = cache.texels(p.slot);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width * 2; ++x)
                    texels[size_t(y) * LabelCache::kWidth * 2 + size_t(x)] = uint8_t(
                        std::lround(math::clamp01(coverage[size_t(y) * size_t(width) * 2 + size_t(x)]) * 255.0f));
        }
    }
    if (p.empty) return true;
    cache.use(p.slot);
    const UiTexture& image = *cache.image();
    // The whole pixels taken off when the picture was made are added back from the current origin,
    // which puts a reused picture in its new place.
    const float x0 = whole.x + float(p.left), y0 = whole.y + float(p.bottom);
    const float x1 = x0 + float(p.slot.width), y1 = y0 + float(p.slot.height);
    const float u0 = float(p.slot.x) / float(image.width), u1 = float(p.slot.x + p.slot.width) / float(image.width);
    const float v0 = float(p.slot.y) / float(image.height), v1 = float(p.slot.y + p.slot.height) / float(image.height);
    const Color s = shadow ? *shadow : Color{0, 0, 0, 0};
    // The lower corners take v1, the larger v, because the picture's first row is its top.
    out.addQuad({{x0, y0}, {u0, v1}, c, s}, {{x1, y0}, {u1, v1}, c, s}, {{x1, y1}, {u1, v0}, c, s},
                {{x0, y1}, {u0, v0}, c, s});
    return true;
}

void Text::buildMesh(UiMesh& out, std::shared_ptr<UiTexture>& tex) {
    Font* f = font();
    const RectTransform* rt = rectTransformOrNull();
    if (!f || !rt || text.empty()) return;
    const FontAtlas& atlas = f->atlas(pixelSize());
    const Affine2 toScreen = rt->localToScreen();
    const std::vector<GlyphQuad>& quads = glyphQuads(atlas);
    const Color main = drawnColor();
    Color s = shadowColor;
    // The shadow fades with the text: a shadow alpha of 0.5 under a text alpha of 0.4 draws at
    // 0.2.
    s.a *= main.a;
    // An upright label is drawn as its pictures; a turned or mirrored one glyph by glyph.
    if (usePictures && toScreen.axisX.y == 0 && toScreen.axisY.x == 0 && toScreen.axisX.x > 0 && toScreen.axisY.y > 0) {
        if (!picture_) picture_ = std::make_unique<Picture>();
        // When the cache has no room for the picture, nothing has been added to the mesh yet, so
        // the code below can draw the label glyph by glyph.
        if (addPicture(*picture_, quads, atlas, toScreen, main, shadow ? &s : nullptr, out)) {
            tex = LabelCache::shared().image();
            return;
        }
    }
    tex = atlas.texture;
    auto emit = [&](Vec2 offset, Color c) {
        for (const GlyphQuad& q : quads) {
            const Vec2 a = q.a + offset, b = q.b + offset;
            out.addQuad({toScreen.apply({a.x, a.y}), {q.uvMin.x, q.uvMax.y}, c},
                        {toScreen.apply({b.x, a.y}), {q.uvMax.x, q.uvMax.y}, c},
                        {toScreen.apply({b.x, b.y}), {q.uvMax.x, q.uvMin.y}, c},
                        {toScreen.apply({a.x, b.y}), {q.uvMin.x, q.uvMin.y}, c});
        }
    };
    // The shadow's quads go in first so that the text is drawn over them.
    if (shadow) emit(shadowOffset, s);
    emit({0, 0}, main);
}

}  // namespace engine
