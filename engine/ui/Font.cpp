/*
 * Loads TrueType data, bakes its glyphs into one alpha atlas per pixel size and decodes the text
 * that is looked up in them. A font comes from load(), which fills the Impl that baking and
 * kerning read. atlas() bakes on the first request for a size and returns the cached result
 * afterwards; FontAtlas::find() then serves glyphs, whose quads and texture coordinates come from
 * the same packing pass.
 */
#include "engine/ui/Font.h"

#include <fstream>
#include <iterator>

// Static copies, so another engine file may bake its own stb implementation without clashing.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace engine {
namespace {

// Printable ASCII and Latin-1: every text this game shows.
struct Range {
    int first, count;
};
constexpr Range kRanges[] = {{32, 95}, {160, 96}};

// The flag is set before loading, so a failed load is neither retried nor logged again.
Font* shipped(const char* relative, std::unique_ptr<Font>& slot, bool& tried) {
    if (!tried) {
        tried = true;
        slot = Font::load(contentPath(relative).string());
        if (!slot) log::error("UI font missing or unreadable: {}", relative);
    }
    return slot.get();
}

}  // namespace

struct Font::Impl {
    // info keeps a pointer into these bytes, so they must stay in place as long as it is used.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
};

// Defined here because unique_ptr needs the complete Impl to delete it.
Font::~Font() = default;

Font* Font::regular() {
    static std::unique_ptr<Font> f;
    static bool tried = false;
    return shipped("fonts/DejaVuSans.ttf", f, tried);
}

Font* Font::bold() {
    static std::unique_ptr<Font> f;
    static bool tried = false;
    return shipped("fonts/DejaVuSans-Bold.ttf", f, tried);
}

std::unique_ptr<Font> Font::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return nullptr;
    // Opening at the end makes tellg() the file size.
    const std::streamoff size = in.tellg();
    if (size <= 0) return nullptr;
    // make_unique cannot reach the private constructor.
    std::unique_ptr<Font> font(new Font());
    font->impl_ = std::make_unique<Impl>();
    auto& d = font->impl_->data;
    // One read: a character at a time costs start-up milliseconds for a 700 kB font.
    d.resize(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(d.data()), size)) return nullptr;
    if (d.empty()) return nullptr;
    const int offset = stbtt_GetFontOffsetForIndex(d.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&font->impl_->info, d.data(), offset)) return nullptr;
    return font;
}

const Glyph* FontAtlas::find(uint32_t codepoint) const {
    auto it = glyphs.find(codepoint);
    if (it == glyphs.end()) it = glyphs.find('?');
    return it == glyphs.end() ? nullptr : &it->second;
}

const FontAtlas& Font::atlas(int pixelSize) {
    pixelSize = std::max(pixelSize, 1);
    // Atlases sit behind unique_ptr and are kept, so a returned reference stays valid while other
    // sizes are baked.
    auto& slot = atlases_[pixelSize];
    if (slot) return *slot;
    slot = std::make_unique<FontAtlas>();
    FontAtlas& a = *slot;
    a.pixelSize = pixelSize;

    const float scale = stbtt_ScaleForPixelHeight(&impl_->info, static_cast<float>(pixelSize));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&impl_->info, &ascent, &descent, &gap);
    a.ascent = static_cast<float>(ascent) * scale;
    a.descent = static_cast<float>(descent) * scale;
    a.lineGap = static_cast<float>(gap) * scale;

    // Holds one entry per codepoint in kRanges, so its size must match the sum of their counts.
    std::vector<stbtt_packedchar> chars(95 + 96);
    std::vector<uint8_t> coverage;
    // Each try doubles the side and repacks into cleared pixels, up to 4096; `at` keeps the second
    // range's entries behind the first 95.
    for (int side = 128;; side *= 2) {  // grow until every glyph fits
        a.width = a.height = side;
        coverage.assign(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, coverage.data(), side, side, 0, 1, nullptr)) break;
        bool ok = true;
        size_t at = 0;
        for (const Range& r : kRanges) {
            ok = ok && stbtt_PackFontRange(&pc, impl_->data.data(), 0, static_cast<float>(pixelSize), r.first, r.count,
                                           chars.data() + at);
            at += static_cast<size_t>(r.count);
        }
        stbtt_PackEnd(&pc);
        if (ok || side >= 4096) break;
    }
    auto tex = std::make_shared<UiTexture>();
    tex->width = a.width;
    tex->height = a.height;
    tex->alphaOnly = true;
    tex->rgba = std::move(coverage);
    tex->version = 1;
    a.texture = std::move(tex);

    size_t at = 0;
    const float w = static_cast<float>(a.width), h = static_cast<float>(a.height);
    for (const Range& r : kRanges) {
        for (int i = 0; i < r.count; ++i, ++at) {
            const stbtt_packedchar& c = chars[at];
            Glyph g;
            g.advance = c.xadvance;
            // stb offsets run downwards from the baseline, so they are negated and swapped: yoff
            // -10 and yoff2 2 become a quad from -2 to 10.
            g.quadMin = {c.xoff, -c.yoff2};
            g.quadMax = {c.xoff2, -c.yoff};
            g.uvMin = {c.x0 / w, c.y0 / h};
            g.uvMax = {c.x1 / w, c.y1 / h};
            a.glyphs[static_cast<uint32_t>(r.first + i)] = g;
        }
    }
    return a;
}

float Font::kerning(uint32_t a, uint32_t b, int pixelSize) const {
    const float scale = stbtt_ScaleForPixelHeight(&impl_->info, static_cast<float>(std::max(pixelSize, 1)));
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a), static_cast<int>(b))) *
           scale;
}

std::vector<uint32_t> decodeUtf8(std::string_view s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Continuation bytes expected after this lead byte; -1 marks a byte that cannot start a
        // character.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || (extra > 0 && i + static_cast<size_t>(extra) >= s.size())) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask strips the lead byte's length bits: C3 A9 keeps 3, then (3 << 6) | 0x29 gives
        // U+00E9.
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Only the lead byte is dropped, so a valid character after it survives: C3 41 gives
        // U+FFFD, then 'A'.
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

}  // namespace engine
