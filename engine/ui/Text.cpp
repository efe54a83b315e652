#include "engine/ui/Text.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

using Codepoints = std::vector<uint32_t>;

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
        if (i + 1 < cps.size()) w += font.kerning(cps[i], cps[i + 1], atlas.pixelSize);
    }
    return w;
}

// Greedy word wrap; `maxWidth` in atlas pixels, <= 0 for no wrapping.
std::vector<Codepoints> breakLines(Font& font, const FontAtlas& atlas, const Codepoints& all, float maxWidth) {
    std::vector<Codepoints> lines;
    Codepoints paragraph;
    auto flushParagraph = [&] {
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
    flushParagraph();
    return lines;
}

}  // namespace

Font* Text::font() const { return fontStyle == FontStyle::Bold ? Font::bold() : Font::regular(); }

int Text::pixelSize() const {
    const Canvas* c = canvas();
    const float scale = c ? c->scaleFactor() : 1.0f;
    return std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * scale)));
}

std::vector<Text::Line> Text::layout() const {
    Font* f = font();
    const RectTransform* rt = rectTransformOrNull();
    if (!f || fontSize <= 0) return {};
    const FontAtlas& atlas = f->atlas(pixelSize());
    const float k = static_cast<float>(fontSize) / static_cast<float>(atlas.pixelSize);  // canvas units per px
    const Rect r = rt ? rt->rect() : Rect{};
    const float wrapWidth = wrap && rt ? r.width / k : 0.0f;
    const std::vector<Codepoints> lines = breakLines(*f, atlas, decodeUtf8(text), wrapWidth);

    const float lineHeight = atlas.lineHeight() * k * lineSpacing;
    const float total = lineHeight * static_cast<float>(lines.size());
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
    const Rect r = rectTransformOrNull()->rect();
    LaidOut& c = laidOut_;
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
    Font* f = font();
    const float k = static_cast<float>(fontSize) / static_cast<float>(atlas.pixelSize);
    const float lineHeight = atlas.lineHeight() * k * lineSpacing;
    // Extra spacing is split above and below the glyphs.
    const float baselineDrop = atlas.ascent * k + (lineHeight - atlas.lineHeight() * k) * 0.5f;
    for (const Line& line : layout()) {
        Vec2 pen = Vec2(line.box.x, line.box.y + lineHeight - baselineDrop);
        const Codepoints cps = decodeUtf8(line.text);
        for (size_t i = 0; i < cps.size(); ++i) {
            const Glyph* g = atlas.find(cps[i]);
            if (!g) continue;
            if (g->quadMax.x > g->quadMin.x) c.quads.push_back({pen + g->quadMin * k, pen + g->quadMax * k, g->uvMin, g->uvMax});
            pen.x += g->advance * k;
            if (i + 1 < cps.size()) pen.x += f->kerning(cps[i], cps[i + 1], atlas.pixelSize) * k;
        }
    }
    return c.quads;
}

void Text::buildMesh(UiMesh& out, std::shared_ptr<UiTexture>& tex) {
    Font* f = font();
    const RectTransform* rt = rectTransformOrNull();
    if (!f || !rt || text.empty()) return;
    const FontAtlas& atlas = f->atlas(pixelSize());
    tex = atlas.texture;
    const Affine2 toScreen = rt->localToScreen();
    const std::vector<GlyphQuad>& quads = glyphQuads(atlas);
    auto emit = [&](Vec2 offset, Color c) {
        for (const GlyphQuad& q : quads) {
            const Vec2 a = q.a + offset, b = q.b + offset;
            out.addQuad({toScreen.apply({a.x, a.y}), {q.uvMin.x, q.uvMax.y}, c},
                        {toScreen.apply({b.x, a.y}), {q.uvMax.x, q.uvMax.y}, c},
                        {toScreen.apply({b.x, b.y}), {q.uvMax.x, q.uvMin.y}, c},
                        {toScreen.apply({a.x, b.y}), {q.uvMin.x, q.uvMin.y}, c});
        }
    };
    const Color main = drawnColor();
    if (shadow) {
        Color s = shadowColor;
        s.a *= main.a;
        emit(shadowOffset, s);
    }
    emit({0, 0}, main);
}

}  // namespace engine
