#pragma once
// Texts laid down once into one shared two-channel image (the text's coverage and its shadow's)
// and each shown as one quad. A software rasteriser pays far more per triangle than per pixel, and
// a label of twenty glyphs was forty triangles every frame; here it is two, with its shadow, and its
// glyphs are laid down again only when the label's text, font, size, box, scale, shadow or place
// between pixels changes. The colours are the quad's, so a colour change (a button's tint) costs
// nothing.
//
// A picture is sampled at texel centres, one texel a pixel, and is made for the fraction of a pixel
// the label sits at, so it covers the pixels its glyph quads would have covered, as they would have.
//
// Places are packed on shelves. The image grows when it is full; at its largest size it is emptied
// and every label laid down again. Either change moves what was handed out earlier in the frame, so
// the UI system builds the frame's list again (at most once).
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/render/UiDrawList.h"

namespace engine {

class LabelCache {
public:
    static constexpr int kWidth = 2048;          // (texels) the widest label it holds
    static constexpr int kFirstHeight = 256;     // (texels)
    static constexpr int kLargestHeight = 1024;  // (texels) 4 MB, and as much in the driver

    struct Slot {
        int x = 0, y = 0, width = 0, height = 0;  // (texels) the picture; y counts rows from the top
        int roomWidth = 0, roomHeight = 0;        // (texels) what was set aside for it
        uint64_t generation = 0;                  // of the image it was handed out from
    };

    // The one the texts share.
    static LabelCache& shared();

    LabelCache();
    const std::shared_ptr<UiTexture>& image() const { return image_; }

    // Begins a frame's list: the changes from here on are the ones the renderer uploads next.
    void beginFrame();
    // True once after the image grew or was emptied: the frame's list must be built again.
    bool takeRebuildRequest();

    // Whether a slot still holds what was laid down in it.
    bool holds(const Slot& s) const { return s.generation == generation_ && s.width > 0; }
    // A place for a width x height picture; the old one when it is still held and has room (a label
    // that moves by fractions of a pixel grows and shrinks by one).
    // Empty when the picture cannot have one (too big, or the image is full of this frame's labels).
    std::optional<Slot> place(int width, int height, const Slot* old = nullptr);
    // The slot's first texel: two bytes, the text's coverage and the shadow's; rows are kWidth
    // texels apart. Marks its rows as changed.
    uint8_t* texels(const Slot& s);
    // Counts a picture drawn this frame (from `place` or kept from before): when the image is full
    // it starts again only if the pictures in use would then fit with room to spare.
    void use(const Slot& s) { inUse_ += long(s.roomWidth + 1) * long(s.roomHeight + 1); }

    // Drops every picture (the scene whose texts they were unloads).
    void clear();

private:
    struct Shelf {
        int y = 0, height = 0, used = 0;  // (texels)
    };
    void resize(int height);
    void restart();  // empties the image: every slot handed out so far goes stale

    std::shared_ptr<UiTexture> image_;
    std::vector<Shelf> shelves_;
    int bottom_ = 0;  // (texels) below the last shelf
    uint64_t generation_ = 1;
    bool rebuild_ = false;
    bool restartedThisFrame_ = false;
    long inUse_ = 0, inUseLastFrame_ = 0;  // (texels) room of the pictures drawn
};

}  // namespace engine
