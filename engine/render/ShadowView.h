#pragma once
// Where the sun's shadow map lies in a frame, on a grid of texels fixed to the light.
//
// The sun looks along its direction through an orthographic box; the box's side is the shadow
// distance plus a margin of kShadowStepTexels, and its centre moves in whole steps of that margin
// as the camera goes, so the texel grid never slides under still shadows. The grid is fixed to the
// light, not to the box: texel (i, j) of the grid always covers the same ground, and is kept in the
// map's texel ((i - seamX) mod size, (j - seamY) mod size). When the box steps, the texels it keeps
// stay where they are, and only the strip it moves onto is drawn.
//
// Each texel is drawn with the projection of the tile of the grid it lies in (tiles are the map's
// size), never with one that depends on where the box is: the software rasteriser works out depth
// from a triangle's position in the framebuffer, so the same texel drawn at another place in it
// could come out one depth step apart. Drawn this way a texel holds the same bits whether it was
// drawn in a strip or with the whole map.
#include <array>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

struct SunSetup;
struct ViewSetup;
struct MeshBounds;

// The margin the box moves by, and so how far the camera goes between two steps.
inline constexpr int kShadowStepTexels = 128;
// (m) The depth range moves in steps of this, toward or away from the sun. A changed range is a
// whole redraw, so a step is longer than any level (920 m) seen from the sun, from the world's
// origin where levels begin: a ride never steps it. The map's 24 bits keep a step of its depth
// near a quarter of a millimetre over the whole range.
inline constexpr float kShadowDepthSpan = 4096;
// (m) How far toward the sun casters still count, beyond the receivers the box holds.
inline constexpr float kShadowCasterReach = 300;

// Texels on the sun's grid (or in the map): x, y of the first one, then the size.
struct TexelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    long area() const { return empty() ? 0 : long(width) * long(height); }
    bool overlaps(const TexelRect& o) const {
        return !empty() && !o.empty() && x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
    TexelRect intersect(const TexelRect& o) const;
    TexelRect unite(const TexelRect& o) const;  // the bounding rectangle; an empty side is ignored
    bool operator==(const TexelRect&) const = default;
};

// A part of a grid rectangle as it lies in the map, with the grid tile it belongs to.
struct MapPiece {
    TexelRect map;
    int tileX = 0, tileY = 0;
};

struct ShadowView {
    Mat4 lightView{1.0f};  // the sun's orientation, no translation
    float texel = 1.0f;    // (m) a texel's side
    int size = 0;          // (texels) the map's side
    int originX = 0, originY = 0;  // (texels) the box's first texel on the grid
    float zNear = 0, zFar = 1;     // (m) the depth range, as glm::ortho takes it
    // (texels) Where the grid's tiles begin, as a remainder of the size. A caster across a tile's
    // edge (a seam of the map) is drawn once per tile, so the map places the seams where the rider
    // is not (placeSeams) when its grid changes, and keeps them until it changes again.
    int seamX = 0, seamY = 0;
    Vec2 eye{0.0f};    // (texels) the camera on the grid
    Vec2 ahead{0.0f};  // the camera's forward seen from the sun

    TexelRect region() const { return {originX, originY, size, size}; }
    // The shading's depth biases are shares of a range kShadowCasterReach deep plus the box, as they
    // were tuned: what they are worth in this range.
    float biasScale() const { return (kShadowCasterReach + texel * float(size)) / (zFar - zNear); }
    // The box itself, clip space -1..1 over it: what culling and level of detail see.
    Mat4 boxViewProj() const;
    // Grid tile (tileX, tileY), clip space -1..1 over it: what a texel is drawn with.
    Mat4 tileViewProj(int tileX, int tileY) const;
    // What shading samples the map with: the tile the box starts in, so the box covers
    // texture coordinates [sampleLow, sampleLow + 1) and wraps around the map.
    Mat4 sampleViewProj() const { return tileViewProj(tileOfX(originX), tileOfY(originY)); }
    Vec2 sampleLow() const;
    int tileOfX(int texel) const;
    int tileOfY(int texel) const;
    // Grid rectangle `grid` as it lies in the map: up to four pieces where it wraps. Returns how many.
    int pieces(const TexelRect& grid, std::array<MapPiece, 4>& out) const;
    // Where a piece lies on the grid.
    TexelRect onGrid(const MapPiece& piece) const;
    // The seams a margin behind the camera: the rider, ahead of it, rides away from them and meets
    // the next a map's width on.
    void placeSeams();
    // Everything but the box's place and the seams: a map drawn for one view holds for the other
    // where they overlap, once the seams are the same.
    bool sameGrid(const ShadowView& o) const;
};

// The frame's view: the box around the part of the camera's view nearest to it, `mapSize` texels
// across plus the margin.
ShadowView shadowViewFor(const SunSetup& sun, const ViewSetup& view, int mapSize);

// The grid rectangle `grid` as it lies in a map of `size` texels, tiles beginning at 0: up to four
// pieces where it wraps. Returns how many.
int wrapPieces(const TexelRect& grid, int size, std::array<MapPiece, 4>& pieces);

// The grid texels a mesh instance can shade: its bounding sphere or box seen from the sun, whichever
// is narrower, plus a texel for the filtering and the slope offset. The whole box for a mesh without
// bounds or a pose that is not finite.
TexelRect casterFootprint(const Mat4& model, const MeshBounds& bounds, const ShadowView& view);

// The parts of `now` that `before` does not cover, as up to four rectangles that do not overlap (for
// two boxes of one size at most two: the strip a box moved onto). Returns how many.
int uncovered(const TexelRect& now, const TexelRect& before, std::array<TexelRect, 4>& out);

// Merges rectangles that overlap, or whose bounding rectangle is not much bigger than the two apart
// (by at most `slack` texels: a draw costs about as much as that many texels), until none do. The
// merging takes the cube of the count: more than kMergedRectsAtMost are first gathered into groups
// in one pass (a rider's dozens of parts), and only when that leaves more than kMergedRectsAtMost
// do they become their bounding rectangle (a level's casters all turning still at once).
inline constexpr size_t kMergedRectsAtMost = 64;
void mergeRects(std::vector<TexelRect>& rects, long slack);

}  // namespace engine
