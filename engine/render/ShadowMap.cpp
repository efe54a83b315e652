#include "engine/render/ShadowMap.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {

// A caster instance's identity across frames: its mesh and its pose, bit for bit.
uint64_t instanceId(uint32_t mesh, const Mat4& model) {
    static_assert(sizeof(Mat4) == 64);
    uint64_t words[8];
    std::memcpy(words, &model, sizeof words);
    uint64_t h = 0x9e3779b97f4a7c15ull ^ mesh;
    for (uint64_t w : words) {
        h = (h ^ w) * 0xff51afd7ed558ccdull;
        h ^= h >> 33;
    }
    return h;
}

}  // namespace

void ShadowMap::init(uint32_t program, int viewProjLocation) {
    program_ = program;
    viewProjLocation_ = viewProjLocation;
}

void ShadowMap::makeDepthMap(DepthMap& map, int width, int height) {
    if (map.tex) glDeleteTextures(1, &map.tex);
    if (!map.fbo) glGenFramebuffers(1, &map.fbo);
    glGenTextures(1, &map.tex);
    glBindTexture(GL_TEXTURE_2D, map.tex);
    // 24 bits: the depth range is kilometres deep, so that it need not follow the camera (see
    // ShadowView), and a step of it stays under a millimetre. On the software rasteriser it draws
    // and samples no slower than 16 bits; it takes twice the memory (11 MB on high).
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The map wraps around: see ShadowView.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, map.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map.tex, 0);
    // Depth only: without this a desktop core context calls the framebuffer incomplete.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        log::warning("Shadow map framebuffer incomplete; shadows off");
    map.width = width;
    map.height = height;
}

void ShadowMap::beginDrawing() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // The units term counts steps of the depth format: a few tenths of a millimetre.
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(program_);
    stateChanges += 3;
}

void ShadowMap::endDrawing() {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_SCISSOR_TEST);
}

void ShadowMap::drawInto(const TexelRect& grid, const std::vector<DrawBatch>& batches,
                         const std::vector<TexelRect>& footprints, bool clear, const DrawFn& draw, int& batchCount) {
    const int size = map_.width;
    std::array<MapPiece, 4> pieces;
    const int n = view_->pieces(grid, pieces);
    glBindFramebuffer(GL_FRAMEBUFFER, map_.fbo);
    glViewport(0, 0, size, size);
    glEnable(GL_SCISSOR_TEST);
    for (int k = 0; k < n; ++k) {
        const MapPiece& piece = pieces[size_t(k)];
        glScissor(piece.map.x, piece.map.y, piece.map.width, piece.map.height);
        if (clear) glClear(GL_DEPTH_BUFFER_BIT);
        const TexelRect part = view_->onGrid(piece);
        bool projected = false;
        for (const DrawBatch& b : batches) {
            // One draw per batch, from its first instance that reaches the piece to its last: the
            // ones between that do not are clipped away by the scissor.
            uint32_t first = b.firstInstance, last = b.firstInstance + b.instanceCount;
            while (first < last && !footprints[first].overlaps(part)) ++first;
            while (last > first && !footprints[last - 1].overlaps(part)) --last;
            if (first == last) continue;
            if (!projected) {
                const Mat4 viewProj = view_->tileViewProj(piece.tileX, piece.tileY);
                glUniformMatrix4fv(viewProjLocation_, 1, GL_FALSE, glm::value_ptr(viewProj));
                projected = true;
            }
            DrawBatch run = b;
            run.firstInstance = first;
            run.instanceCount = last - first;
            draw(run);
            ++batchCount;
        }
    }
    glDisable(GL_SCISSOR_TEST);
}

long ShadowMap::batchesReaching(const TexelRect& grid, const std::vector<DrawBatch>& batches) const {
    long n = 0;
    for (const DrawBatch& b : batches)
        for (uint32_t i = b.firstInstance; i < b.firstInstance + b.instanceCount; ++i)
            if (footprints_[i].overlaps(grid)) {
                ++n;
                break;
            }
    return n;
}

void ShadowMap::measure(const RenderQueue& queue, const std::vector<DrawBatch>& batches,
                        const std::vector<MeshBounds>& bounds) {
    for (const DrawBatch& b : batches) {
        const MeshBounds mb = b.mesh < bounds.size() ? bounds[b.mesh] : MeshBounds{};
        for (uint32_t i = b.firstInstance; i < b.firstInstance + b.instanceCount; ++i)
            footprints_[i] = casterFootprint(queue.instances[i].model, mb, *view_);
    }
}

void ShadowMap::collectStill(const RenderQueue& queue) {
    casters_.clear();
    for (const DrawBatch& b : queue.stillShadowCasters)
        for (uint32_t i = b.firstInstance; i < b.firstInstance + b.instanceCount; ++i)
            casters_.push_back({instanceId(b.mesh, queue.instances[i].model), footprints_[i]});
    std::sort(casters_.begin(), casters_.end());
}

// Where a still caster came, went or moved since the map was drawn, within what it keeps.
void ShadowMap::findChanged(const TexelRect& kept) {
    auto mark = [&](const Caster& c) {
        const TexelRect r = c.footprint.intersect(kept);
        if (!r.empty()) dirty_.push_back(r);
    };
    size_t i = 0, j = 0;
    while (i < heldCasters_.size() || j < casters_.size()) {
        if (j == casters_.size() || (i < heldCasters_.size() && heldCasters_[i].id < casters_[j].id)) {
            mark(heldCasters_[i++]);
        } else if (i == heldCasters_.size() || casters_[j].id < heldCasters_[i].id) {
            mark(casters_[j++]);
        } else {
            ++i;
            ++j;
        }
    }
}

uint32_t ShadowMap::update(const RenderQueue& queue, ShadowView& view, const std::vector<MeshBounds>& bounds,
                           const DrawFn& draw, RenderStats& stats) {
    if (map_.width != view.size) {
        makeDepthMap(map_, view.size, view.size);
        // A scissored clear (a strip's) is a quad to the software driver, whose shader it builds
        // on first use, a few milliseconds: at the map's making, not in the middle of a ride.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        valid_ = false;
    }
    // The seams stay where they were put while the grid does, whether the map is kept or not: its
    // texels come out the same either way.
    if (!valid_ || !view.sameGrid(grid_)) {
        view.placeSeams();
        grid_ = view;
    } else {
        view.seamX = grid_.seamX;
        view.seamY = grid_.seamY;
    }
    view_ = &view;
    footprints_.resize(queue.instances.size());
    int batches = 0;
    beginDrawing();

    // --- still casters: the texels that changed, or the whole map ---
    const TexelRect region = view.region();
    const bool keep = reuse && valid_ && view.sameGrid(held_);
    const bool castersChanged = !keep || queue.stillCasterKey != heldKey_ || !(region == held_.region());
    // Instances are numbered anew every frame: their footprints are worked out every frame too.
    measure(queue, queue.stillShadowCasters, bounds);
    if (castersChanged) collectStill(queue);
    bool whole = !keep;
    if (keep) {
        // What the box moved onto, where a still caster changed, and where the moving casters
        // were drawn last frame.
        dirty_.clear();
        const TexelRect kept = region.intersect(held_.region());
        std::array<TexelRect, 4> gained;
        const int n = uncovered(region, held_.region(), gained);
        dirty_.assign(gained.begin(), gained.begin() + n);
        if (castersChanged) findChanged(kept);
        for (const TexelRect& r : moved_) dirty_.push_back(r.intersect(kept));
        mergeRects(dirty_, kDrawTexels);
        long area = 0, draws = 0;
        for (const TexelRect& r : dirty_) {
            area += r.area();
            draws += batchesReaching(r, queue.stillShadowCasters);
        }
        // Strips cost their texels and draws (every batch that reaches one draws again in it): past
        // about half of what the whole map costs, the whole is cheaper. Dozens of still casters
        // changing at once (a respawn) are as many rectangles.
        const long wholeCost = region.area() + long(queue.stillShadowCasters.size()) * kDrawTexels;
        whole = kept.empty() || (area + draws * kDrawTexels) * 2 > wholeCost;
        if (!whole) {
            for (const TexelRect& r : dirty_) drawInto(r, queue.stillShadowCasters, footprints_, true, draw, batches);
            stats.stillShadowTexels = area;
        }
    }
    if (whole) {
        glBindFramebuffer(GL_FRAMEBUFFER, map_.fbo);
        glClear(GL_DEPTH_BUFFER_BIT);
        drawInto(region, queue.stillShadowCasters, footprints_, false, draw, batches);
        stats.stillShadowsDrawn = true;
        stats.stillShadowTexels = region.area();
    }
    if (castersChanged) {
        heldCasters_.swap(casters_);
        held_ = view;
        heldKey_ = queue.stillCasterKey;
    }
    valid_ = true;

    // --- moving casters: one rectangle per group, drawn over the still ones ---
    moved_.clear();
    measure(queue, queue.movingShadowCasters, bounds);
    for (const DrawBatch& b : queue.movingShadowCasters)
        for (uint32_t i = b.firstInstance; i < b.firstInstance + b.instanceCount; ++i) {
            const TexelRect r = footprints_[i].intersect(region);
            if (!r.empty()) moved_.push_back(r);
        }
    mergeRects(moved_, kDrawTexels);
    for (const TexelRect& g : moved_) {
        stats.movingShadowTexels += g.area();
        drawInto(g, queue.movingShadowCasters, footprints_, false, draw, batches);
    }
    endDrawing();
    stats.batches += batches;
    view_ = nullptr;
    return map_.tex;
}

std::vector<uint32_t> ShadowMap::readDepth() const {
    std::vector<uint32_t> texels(size_t(map_.width) * size_t(map_.height));
    if (texels.empty()) return texels;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, map_.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, map_.width, map_.height, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, texels.data());
    return texels;
}

}  // namespace engine
