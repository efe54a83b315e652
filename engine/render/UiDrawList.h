#pragma once
// The hand-over between the UI and the renderer. The UI fills one draw list per frame; the renderer
// draws it after the 3D pass with straight alpha blending, in command order, no depth test.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace engine {

// One UI vertex. Position in window pixels with the origin at the bottom-left corner (the same
// convention as the pointer events). Texture coordinates 0..1 with v = 0 at the top row of the image.
struct UiVertex {
    float x, y;          // window pixels
    float u, v;          // texture coordinates
    // Straight (not premultiplied) colour, multiplied with the texture. One colour per triangle:
    // it is not blended across (the last vertex's colour fills the triangle), which spares the
    // software rasteriser four interpolations per pixel; every shape the UI draws is one colour.
    uint8_t r, g, b, a;
    // The shadow's colour, straight, where the texture holds a label with its shadow (see
    // UiTexture::textAndShadow); unused elsewhere.
    uint8_t sr = 0, sg = 0, sb = 0, sa = 0;
};

// Texture coordinates (both) of a vertex that ignores the texture and draws plain white, so plain
// shapes can share a draw with textured ones.
inline constexpr float kUiPlainWhiteUv = -1.0f;

// A run of triangles (three indices each) that share one texture.
struct UiDrawCmd {
    uint32_t texture = 0;  // id registered with registerUiTexture; 0 = plain white
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

// An image the UI draws from (font atlas, icons). Rows top to bottom.
// Bump `version` whenever the pixels change; the renderer re-uploads when it sees a new version.
struct UiTexture {
    int width = 0, height = 0;  // pixels
    // RGBA8, width * height * 4 bytes; with alphaOnly one byte a pixel, white at that alpha (a
    // font atlas: a quarter of the memory, here and in the driver).
    std::vector<uint8_t> rgba;
    uint64_t version = 0;
    bool alphaOnly = false;
    // Two bytes a pixel: a label's coverage, then its shadow's (the label image). Drawn as the text
    // in the vertex colour over its shadow in the shadow colour, in one pass: what blending the
    // shadow and then the text gave, for half the blended pixels.
    bool textAndShadow = false;
    // Sampled at texel centres, one texel a pixel (the label image): drawn unfiltered.
    bool nearest = false;
    // The pixels differ from those of version `changedSince` only in rows [changedRowBegin,
    // changedRowEnd): a renderer that holds that version uploads those rows alone.
    uint64_t changedSince = 0;
    int changedRowBegin = 0, changedRowEnd = 0;
    // A picture drawn in code may leave its pixels to its first draw: while `paint` is set they are
    // still owed (width and height already hold), and the renderer's look-up (uiTexture) runs it
    // once to fill them. A run that never draws never pays for painting.
    std::function<void(UiTexture&)> paint = {};

    int bytesPerPixel() const { return textAndShadow ? 2 : alphaOnly ? 1 : 4; }
    // Runs the owed `paint`, if any; readers of the pixels outside the renderer call it first.
    void paintNow() {
        if (!paint) return;
        auto painter = std::move(paint);
        paint = nullptr;
        painter(*this);
    }
    // The alpha of the pixel at (x, y) (of a label with its shadow: the larger coverage).
    uint8_t alpha(int x, int y) const {
        const size_t at = size_t(y) * size_t(width) + size_t(x);
        if (textAndShadow) return std::max(rgba[at * 2], rgba[at * 2 + 1]);
        return alphaOnly ? rgba[at] : rgba[at * 4 + 3];
    }
};

// The whole screen painted one opaque colour under everything a draw list holds (a menu's
// backdrop). Nothing under it can show, so the renderer clears to it and draws no 3D pass.
struct UiBackdrop {
    uint8_t r = 0, g = 0, b = 0;
    float width = 0, height = 0;  // (px) the screen it covers; a bigger target gets it as a quad
};

struct UiDrawList {
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<UiDrawCmd> cmds;
    std::optional<UiBackdrop> backdrop;
    void clear() {
        vertices.clear();
        indices.clear();
        cmds.clear();
        backdrop.reset();
    }
};

using UiDrawSource = std::function<const UiDrawList&()>;

// The renderer calls the source once per frame after the 3D pass. An empty function clears it.
void setUiDrawSource(UiDrawSource source);
const UiDrawSource& uiDrawSource();

// Textures by id (id 0 is reserved for plain white). The pointer must stay valid until the id is
// unregistered; the renderer reads it when it draws a command that uses the id.
void registerUiTexture(uint32_t id, UiTexture* texture);
void unregisterUiTexture(uint32_t id);
// Null when not registered; a texture with pixels still owed is painted first.
const UiTexture* uiTexture(uint32_t id);

}  // namespace engine
