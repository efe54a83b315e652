#include "engine/render/ShadowView.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/RenderQueue.h"

namespace engine {
namespace {

int floorDiv(int a, int b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

// (steps) How far from the world's origin the sun's box may go: the grid's texel numbers stay
// well inside an int.
constexpr float kFarthestStep = 1 << 20;

}  // namespace

TexelRect TexelRect::intersect(const TexelRect& o) const {
    const int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    const int x1 = std::min(x + width, o.x + o.width), y1 = std::min(y + height, o.y + o.height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

TexelRect TexelRect::unite(const TexelRect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    const int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
    const int x1 = std::max(x + width, o.x + o.width), y1 = std::max(y + height, o.y + o.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

Mat4 ShadowView::boxViewProj() const {
    return glm::ortho(float(originX) * texel, float(originX + size) * texel, float(originY) * texel,
                      float(originY + size) * texel, zNear, zFar) *
           lightView;
}

Mat4 ShadowView::tileViewProj(int tileX, int tileY) const {
    const int x = seamX + tileX * size, y = seamY + tileY * size;
    return glm::ortho(float(x) * texel, float(x + size) * texel, float(y) * texel, float(y + size) * texel, zNear,
                      zFar) *
           lightView;
}

Vec2 ShadowView::sampleLow() const {
    return Vec2(float(originX - seamX - tileOfX(originX) * size), float(originY - seamY - tileOfY(originY) * size)) /
           float(size);
}

int ShadowView::tileOfX(int texelIndex) const { return floorDiv(texelIndex - seamX, std::max(size, 1)); }
int ShadowView::tileOfY(int texelIndex) const { return floorDiv(texelIndex - seamY, std::max(size, 1)); }

int ShadowView::pieces(const TexelRect& grid, std::array<MapPiece, 4>& out) const {
    return wrapPieces({grid.x - seamX, grid.y - seamY, grid.width, grid.height}, size, out);
}

TexelRect ShadowView::onGrid(const MapPiece& piece) const {
    return {piece.map.x + piece.tileX * size + seamX, piece.map.y + piece.tileY * size + seamY, piece.map.width,
            piece.map.height};
}

void ShadowView::placeSeams() {
    if (size <= 0) return;
    auto behind = [this](float at, float forward) {
        const int seam = int(at) - (forward >= 0 ? 1 : -1) * kShadowStepTexels;
        return (seam % size + size) % size;
    };
    seamX = behind(eye.x, ahead.x);
    seamY = behind(eye.y, ahead.y);
}

bool ShadowView::sameGrid(const ShadowView& o) const {
    return lightView == o.lightView && texel == o.texel && size == o.size && zNear == o.zNear && zFar == o.zFar;
}

ShadowView shadowViewFor(const SunSetup& sun, const ViewSetup& view, int mapSize) {
    ShadowView v;
    const float radius = sun.shadowDistance * 0.5f;  // (m)
    const Vec3 forward = view.rotation * Vec3(0, 0, 1);
    const Vec3 centre = view.position + forward * radius;
    const Vec3 dir = glm::normalize(sun.direction);
    const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    v.lightView = glm::lookAt(Vec3(0), dir, up);
    const Vec4 c = v.lightView * Vec4(centre, 1);
    v.texel = 2 * radius / float(mapSize);
    v.size = mapSize + kShadowStepTexels;
    const float step = v.texel * kShadowStepTexels;
    // A camera thrown to the ends of the world (or to NaN) keeps the texel numbers in range.
    auto steps = [step](float at) {
        const float n = std::round(at / step);
        return std::isfinite(n) ? int(std::clamp(n, -kFarthestStep, kFarthestStep)) : 0;
    };
    v.originX = steps(c.x) * kShadowStepTexels - v.size / 2;
    v.originY = steps(c.y) * kShadowStepTexels - v.size / 2;
    const Vec4 eye = v.lightView * Vec4(view.position, 1);
    const float farthest = kFarthestStep * kShadowStepTexels;
    v.eye = std::isfinite(eye.x) && std::isfinite(eye.y)
                ? glm::clamp(Vec2(eye.x, eye.y) / v.texel, Vec2(-farthest), Vec2(farthest))
                : Vec2(0.0f);
    const Vec3 ahead = Mat3(v.lightView) * forward;
    v.ahead = Vec2(ahead.x, ahead.y);
    // Receivers up to the box's depth beyond its centre, and casters kShadowCasterReach toward the
    // sun from there, wherever the centre is in its span of the depth range.
    const float zSpans = std::round(c.z / kShadowDepthSpan);
    const float z = (std::isfinite(zSpans) ? std::clamp(zSpans, -kFarthestStep, kFarthestStep) : 0.0f) * kShadowDepthSpan;
    v.zFar = -z + radius * 2 + kShadowDepthSpan * 0.5f;
    v.zNear = v.zFar - (kShadowDepthSpan + kShadowCasterReach + radius * 2 + step);
    return v;
}

int wrapPieces(const TexelRect& grid, int size, std::array<MapPiece, 4>& pieces) {
    if (grid.empty() || size <= 0) return 0;
    struct Span {
        int from, length, tile;
    };
    auto split = [size](int start, int length, std::array<Span, 2>& spans) {
        int n = 0;
        for (int at = start, end = start + std::min(length, size); at < end && n < 2;) {
            const int tile = floorDiv(at, size);
            const int stop = std::min(end, (tile + 1) * size);
            spans[size_t(n++)] = {at - tile * size, stop - at, tile};
            at = stop;
        }
        return n;
    };
    std::array<Span, 2> xs{}, ys{};
    const int nx = split(grid.x, grid.width, xs), ny = split(grid.y, grid.height, ys);
    int n = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            pieces[size_t(n++)] = {{xs[size_t(i)].from, ys[size_t(j)].from, xs[size_t(i)].length, ys[size_t(j)].length},
                                   xs[size_t(i)].tile,
                                   ys[size_t(j)].tile};
    return n;
}

TexelRect casterFootprint(const Mat4& model, const MeshBounds& bounds, const ShadowView& view) {
    if (bounds.radius < 0) return view.region();
    const Mat4 toLight = view.lightView * model;
    const Vec4 c = toLight * Vec4(bounds.center, 1);
    // Half the extent across the sun's view: of the bounding sphere (the sun's view only turns, so a
    // length in the world is as long seen from it), or of the bounding box turned and stretched
    // with the instance, when known; the smaller holds.
    const float scale =
        std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
    float rx = bounds.radius * scale, ry = rx;
    if (bounds.halfExtents.x >= 0) {
        float bx = 0, by = 0;
        for (int i = 0; i < 3; ++i) {
            bx += std::abs(toLight[i][0]) * bounds.halfExtents[i];
            by += std::abs(toLight[i][1]) * bounds.halfExtents[i];
        }
        rx = std::min(rx, bx);
        ry = std::min(ry, by);
    }
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(rx) || !std::isfinite(ry)) return view.region();
    const float x0 = std::floor((c.x - rx) / view.texel) - 1, x1 = std::ceil((c.x + rx) / view.texel) + 1;
    const float y0 = std::floor((c.y - ry) / view.texel) - 1, y1 = std::ceil((c.y + ry) / view.texel) + 1;
    // Far outside the box a caster is out of it whatever its size: keep the integers in range.
    const TexelRect box = view.region();
    const float limit = float(std::max(view.size, 1)) * 4;
    auto clampTo = [limit](float v, int around) {
        return int(std::clamp(v, float(around) - limit, float(around) + limit));
    };
    const int left = clampTo(x0, box.x), right = clampTo(x1, box.x);
    const int bottom = clampTo(y0, box.y), top = clampTo(y1, box.y);
    return {left, bottom, right - left, top - bottom};
}

int uncovered(const TexelRect& now, const TexelRect& before, std::array<TexelRect, 4>& out) {
    const TexelRect kept = now.intersect(before);
    if (kept.empty()) {
        out[0] = now;
        return now.empty() ? 0 : 1;
    }
    // Columns beside what is kept, then rows above or below it, between those columns.
    const std::array<TexelRect, 4> parts{{{now.x, now.y, kept.x - now.x, now.height},
                                          {kept.x + kept.width, now.y, now.x + now.width - kept.x - kept.width, now.height},
                                          {kept.x, now.y, kept.width, kept.y - now.y},
                                          {kept.x, kept.y + kept.height, kept.width, now.y + now.height - kept.y - kept.height}}};
    int n = 0;
    for (const TexelRect& p : parts)
        if (!p.empty()) out[size_t(n++)] = p;
    return n;
}

void mergeRects(std::vector<TexelRect>& rects, long slack) {
    std::erase_if(rects, [](const TexelRect& r) { return r.empty(); });
    auto mergeable = [slack](const TexelRect& a, const TexelRect& b) {
        return a.overlaps(b) || a.unite(b).area() <= a.area() + b.area() + slack;
    };
    if (rects.size() > kMergedRectsAtMost) {
        // Too many to pair up: each joins the first group it would merge with, in one pass. A rider
        // is dozens of parts that overlap, and become a group or two; only a crowd spread wider
        // than the groups allowed becomes one rectangle around them all. The groups gather at the
        // front of the list, behind the rectangle being placed: no allocation in a frame.
        size_t groups = 0;
        for (size_t i = 0; i < rects.size(); ++i) {
            const TexelRect r = rects[i];
            const auto end = rects.begin() + long(groups);
            const auto joined = std::find_if(rects.begin(), end, [&](const TexelRect& g) { return mergeable(g, r); });
            if (joined != end) {
                *joined = joined->unite(r);
            } else if (groups < kMergedRectsAtMost) {
                rects[groups++] = r;
            } else {
                TexelRect all;
                for (const TexelRect& each : rects) all = all.unite(each);
                rects.assign(1, all);
                return;
            }
        }
        rects.resize(groups);
    }
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i)
            for (size_t j = i + 1; j < rects.size() && !merged; ++j) {
                if (mergeable(rects[i], rects[j])) {
                    rects[i] = rects[i].unite(rects[j]);
                    rects.erase(rects.begin() + long(j));
                    merged = true;
                }
            }
    }
}

}  // namespace engine
