#pragma once
// A UI text: string, colour, size, alignment, optional drop shadow. Lines wrap at word
// boundaries to the rectangle's width and may overflow it vertically.
#include <array>
#include <memory>
#include <string>

#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LabelCache.h"
#include "engine/ui/UiMath.h"

namespace engine {

struct FontAtlas;

class Font;

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
ENGINE_ENUM(TextAnchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft,
            LowerCenter, LowerRight)

class Text : public Graphic {
public:
    ENGINE_TYPE(Text)

    enum class FontStyle { Normal, Bold };
    ENGINE_NESTED_ENUM(FontStyle, Normal, Bold)

    std::string text;
    int fontSize = 14;  // (canvas units) em height
    TextAnchor alignment = TextAnchor::UpperLeft;
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1.0f;  // multiple of the font's line height
    bool wrap = true;
    bool shadow = false;
    Color shadowColor{0, 0, 0, 0.5f};
    Vec2 shadowOffset{1.0f, -1.0f};  // (canvas units)

    template <class V> void reflect(V& v) {
        reflectGraphic(v);
        v.field("text", text);
        v.field("fontSize", fontSize);
        v.field("alignment", alignment);
        v.field("fontStyle", fontStyle);
        v.field("lineSpacing", lineSpacing);
        v.field("wrap", wrap);
        v.field("shadow", shadow);
        v.field("shadowColor", shadowColor);
        v.field("shadowOffset", shadowOffset);
        v.method("setText", &Text::setText);
    }

    // For UI event bindings ("the button sets the label").
    void setText(std::string t) { text = std::move(t); }

    Text() { raycastTarget = false; }

    // Upright labels are drawn as pictures (see LabelCache); off, every glyph is a quad of its own,
    // as turned labels always are (for comparing the two).
    static inline bool usePictures = true;

    // One laid-out line: its text (UTF-8) and its box in local coordinates.
    struct Line {
        std::string text;
        Rect box;  // (canvas units) width of the glyphs, one line high; y is the bottom
    };
    // The lines as they would be drawn now. Empty when no font is available.
    std::vector<Line> layout() const;
    // Width and height of the unwrapped text (canvas units).
    float preferredWidth() const;
    float preferredHeight() const;

    void buildMesh(UiMesh& out, std::shared_ptr<UiTexture>& tex) override;

private:
    Font* font() const;
    int pixelSize() const;  // the atlas size that draws sharply at the canvas's scale

    // The glyph quads of the last layout in local coordinates, so a frame that shows the same text
    // in the same box only moves them to the screen (the HUD redraws every label every frame).
    struct GlyphQuad {
        Vec2 a, b;            // (canvas units) corners, lower left and upper right
        Vec2 uvMin, uvMax;
    };
    struct LaidOut {
        std::string text;
        const FontAtlas* atlas = nullptr;
        int fontSize = 0;
        float width = -1, height = -1, lineSpacing = 0;
        int alignment = -1;
        bool wrap = false;
        std::vector<GlyphQuad> quads;
    };
    LaidOut laidOut_;
    uint64_t layoutVersion_ = 0;  // counts the layouts glyphQuads made
    const std::vector<GlyphQuad>& glyphQuads(const FontAtlas& atlas);

    // The label's picture in the shared label image: the text and its shadow, one channel each.
    struct Picture {
        LabelCache::Slot slot;
        uint64_t layout = 0;  // the layout it shows
        Vec2 scale{0.0f};     // (px per canvas unit) it was made for
        Vec2 phase{-1.0f};    // (px) where the text's origin falls between pixels
        bool shadow = false;
        Vec2 shadowOffset{0.0f};   // (canvas units) it was made for, with a shadow
        int left = 0, bottom = 0;  // (px) its corner from the pixel the origin is in
        bool empty = false;        // nothing to draw (every glyph a space)
    };
    // Made on the first draw: headless runs never draw, and keep their texts small.
    std::unique_ptr<Picture> picture_;
    // Appends the label and its shadow (when `shadow` is not null: the shadow's colour) as its
    // picture; false when it cannot have one.
    bool addPicture(Picture& p, const std::vector<GlyphQuad>& quads, const FontAtlas& atlas, const Affine2& toScreen,
                    Color c, const Color* shadow, UiMesh& out);
};

}  // namespace engine
