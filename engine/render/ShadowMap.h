#pragma once
// The sun's depth map, kept from frame to frame (see ShadowView.h for the grid it lies on).
//
// Still casters are drawn into it once; after that a frame draws again only the texels that
// changed: the strip the sun's box moved onto, and where a still caster appeared, moved or went.
// Moving casters are drawn into it every frame, each group of nearby ones inside its own scissor
// rectangle, and the next frame draws those rectangles again from the still casters. A frame so
// costs a few thousand texels, not the whole map, and the result is bit for bit what drawing the
// whole map would give (`reuse = false` does that).
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/render/RenderQueue.h"
#include "engine/render/ShadowView.h"

namespace engine {

struct RenderStats;

class ShadowMap {
public:
    using DrawFn = std::function<void(const DrawBatch&)>;

    // `program` draws depth only, with its view-projection at `viewProjLocation`.
    void init(uint32_t program, int viewProjLocation);
    // Brings the map up to date with this frame's casters seen from `view`; `bounds` by mesh id,
    // `draw` submits a batch (its vertex array and instances). Returns the texture to sample, which
    // wraps around (see ShadowView::sampleViewProj); `view` gets the map's seams.
    uint32_t update(const RenderQueue& queue, ShadowView& view, const std::vector<MeshBounds>& bounds,
                    const DrawFn& draw, RenderStats& stats);

    bool reuse = true;  // false: the whole map is drawn every frame, for comparing
    int size() const { return map_.width; }
    int stateChanges = 0;  // since the caller last zeroed it
    // The map's depth texels, rows bottom to top (desktop GL only).
    std::vector<uint32_t> readDepth() const;

    // A draw costs the software driver about as much as this many texels: groups of casters, or
    // regions to draw again, closer than that share one rectangle.
    static constexpr long kDrawTexels = 64 * 64;

private:
    struct DepthMap {
        uint32_t fbo = 0, tex = 0;
        int width = 0, height = 0;
    };
    struct Caster {
        uint64_t id;  // mesh and pose
        TexelRect footprint;
        bool operator<(const Caster& o) const { return id < o.id; }
    };

    static void makeDepthMap(DepthMap& map, int width, int height);
    void beginDrawing();
    void endDrawing();
    // Draws every caster of `batches` that can touch grid rectangle `grid`, inside it; `clear` first.
    void drawInto(const TexelRect& grid, const std::vector<DrawBatch>& batches, const std::vector<TexelRect>& footprints,
                  bool clear, const DrawFn& draw, int& batchCount);
    long batchesReaching(const TexelRect& grid, const std::vector<DrawBatch>& batches) const;
    void measure(const RenderQueue& queue, const std::vector<DrawBatch>& batches, const std::vector<MeshBounds>& bounds);
    void collectStill(const RenderQueue& queue);
    void findChanged(const TexelRect& kept);

    DepthMap map_;
    uint32_t program_ = 0;
    int viewProjLocation_ = -1;
    bool valid_ = false;
    ShadowView grid_;         // the grid the seams were placed for
    ShadowView held_;         // what map_ was brought up to date for
    uint64_t heldKey_ = 0;    // the queue's still-caster key then
    std::vector<Caster> heldCasters_, casters_;  // the still casters then and now, by id
    std::vector<TexelRect> footprints_;          // by instance, for the frame's casters
    std::vector<TexelRect> dirty_;
    std::vector<TexelRect> moved_;  // grid rectangles the moving casters were drawn in
    const ShadowView* view_ = nullptr;  // during update
};

}  // namespace engine
