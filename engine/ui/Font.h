#pragma once
// A TrueType font baked into glyph atlases, one per pixel size, for UI texts. Baking needs no
// renderer, so text layout works headless.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/UiDrawList.h"

namespace engine {

struct Glyph {
    float advance = 0;            // (px) pen advance
    Vec2 quadMin{0}, quadMax{0};  // (px) relative to the pen on the baseline, y up
    Vec2 uvMin{0}, uvMax{0};      // uvMin is the top-left in the atlas
};

struct FontAtlas {
    int pixelSize = 0;                           // (px) em height the atlas was baked at
    int width = 0, height = 0;                   // (px)
    float ascent = 0, descent = 0, lineGap = 0;  // (px) descent is negative
    std::map<uint32_t, Glyph> glyphs;
    std::shared_ptr<UiTexture> texture;  // white, glyph coverage in alpha

    const Glyph* find(uint32_t codepoint) const;  // falls back to '?'
    float lineHeight() const { return ascent - descent + lineGap; }
};

class Font {
public:
    // The shipped fonts (fonts/DejaVuSans.ttf and its bold face), loaded on first use; null when
    // the file is missing (logged once).
    static Font* regular();
    static Font* bold();
    // Loads any TrueType file; null when it cannot be read or parsed.
    static std::unique_ptr<Font> load(const std::string& path);

    ~Font();
    const FontAtlas& atlas(int pixelSize);
    float kerning(uint32_t a, uint32_t b, int pixelSize) const;  // (px)

private:
    Font() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::map<int, std::unique_ptr<FontAtlas>> atlases_;
};

// Decodes UTF-8; malformed bytes come out as U+FFFD.
std::vector<uint32_t> decodeUtf8(std::string_view s);

}  // namespace engine
