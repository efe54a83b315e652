#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

constexpr int kCornerSegments = 8;

using Polygon = std::vector<Vec2>;

// Keeps the part of a convex polygon where dot(n, p) <= d (Sutherland-Hodgman, one edge).
Polygon clip(const Polygon& in, Vec2 n, float d) {
    Polygon out;
    const size_t count = in.size();
    for (size_t i = 0; i < count; ++i) {
        const Vec2 a = in[i], b = in[(i + 1) % count];
        const float da = glm::dot(n, a) - d, db = glm::dot(n, b) - d;
        if (da <= 0) out.push_back(a);
        if ((da < 0 && db > 0) || (da > 0 && db < 0)) out.push_back(a + (b - a) * (da / (da - db)));
    }
    return out;
}

void outlineInto(const Rect& r, float radius, Polygon& p) {
    p.clear();
    radius = std::min(radius, std::min(r.width, r.height) * 0.5f);
    if (radius <= 0) {
        p.insert(p.end(), {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}});
        return;
    }
    const Vec2 centres[4] = {{r.x + r.width - radius, r.y + radius},
                             {r.x + r.width - radius, r.y + r.height - radius},
                             {r.x + radius, r.y + r.height - radius},
                             {r.x + radius, r.y + radius}};
    for (int corner = 0; corner < 4; ++corner) {  // counter-clockwise from the bottom-right
        const float start = -90.0f + 90.0f * static_cast<float>(corner);
        for (int s = 0; s <= kCornerSegments; ++s) {
            const float a = (start + 90.0f * static_cast<float>(s) / kCornerSegments) * math::kDeg2Rad;
            p.push_back(centres[corner] + radius * Vec2(std::cos(a), std::sin(a)));
        }
    }
}

Polygon outline(const Rect& r, float radius) {
    Polygon p;
    outlineInto(r, radius, p);
    return p;
}

// The same outline as a fan of it would cover, cut as a software rasteriser likes it: one cross of
// three rectangles and a small fan in each corner around the corner's centre. A fan from one
// outline point lays dozens of slivers across the whole panel, and every 4x4 block a sliver
// touches is shaded once more; here almost every block is covered by one or two big triangles.
// The outline points are the ones outline() makes, so the covered pixels are the same.
template <class MakeVertex>
void addRoundedRect(UiMesh& out, const Rect& r, float radius, MakeVertex&& vertex) {
    static thread_local Polygon ring;  // kept between frames: the HUD redraws its panels every frame
    outlineInto(r, radius, ring);      // kCornerSegments + 1 points per corner, corner by corner
    const Vec2 centres[4] = {{r.x + r.width - radius, r.y + radius},
                             {r.x + r.width - radius, r.y + r.height - radius},
                             {r.x + radius, r.y + r.height - radius},
                             {r.x + radius, r.y + radius}};
    constexpr uint32_t kPerCorner = kCornerSegments + 1;
    const auto base = static_cast<uint32_t>(out.vertices.size());
    for (const Vec2& p : ring) out.vertices.push_back(vertex(p));
    const auto centre0 = static_cast<uint32_t>(out.vertices.size());
    for (const Vec2& p : centres) out.vertices.push_back(vertex(p));
    auto tri = [&out](uint32_t a, uint32_t b, uint32_t c) {
        out.indices.insert(out.indices.end(), {a, b, c});
    };
    auto arc = [&](int corner, int s) { return base + uint32_t(corner) * kPerCorner + uint32_t(s); };
    auto centre = [&](int corner) { return centre0 + uint32_t(corner); };
    // Side bands between neighbouring corners (zero wide on a pill or a circle: left out).
    for (int k = 0; k < 4; ++k) {
        const int next = (k + 1) % 4;
        if (centres[k] == centres[next]) continue;
        tri(arc(k, kCornerSegments), arc(next, 0), centre(next));
        tri(arc(k, kCornerSegments), centre(next), centre(k));
    }
    if (centres[0].x != centres[2].x && centres[0].y != centres[2].y) {
        tri(centre(0), centre(1), centre(2));
        tri(centre(0), centre(2), centre(3));
    }
    for (int k = 0; k < 4; ++k)
        for (int s = 0; s < kCornerSegments; ++s) tri(centre(k), arc(k, s), arc(k, s + 1));
}

// Where a texture's pixels can show, in texture coordinates: the texels that are not fully
// transparent, each grown to the square that bilinear filtering spreads it over (a texel's weight
// reaches one texel past its centre), bounded along the axes and the diagonals. Outside it every
// sample has alpha 0, and a straight-alpha blend leaves what lies under untouched. At most eight
// sides: a software rasteriser shades every 4x4 block a triangle touches, so the few fat triangles
// of an octagon cost less than a tight hull's fan of slivers would. Empty when nothing shows.
Polygon visibleOutline(const UiTexture& t) {
    float lo[4] = {1e30f, 1e30f, 1e30f, 1e30f}, hi[4] = {-1e30f, -1e30f, -1e30f, -1e30f};  // x, y, x + y, x - y
    for (int y = 0; y < t.height; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < t.width; ++x)
            if (t.alpha(x, y) != 0) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 0) continue;
        const float x0 = float(first) - 0.5f, x1 = float(last) + 1.5f, y0 = float(y) - 0.5f, y1 = float(y) + 1.5f;
        for (const Vec2 p : {Vec2(x0, y0), Vec2(x1, y0), Vec2(x1, y1), Vec2(x0, y1)}) {
            const float along[4] = {p.x, p.y, p.x + p.y, p.x - p.y};
            for (int k = 0; k < 4; ++k) lo[k] = std::min(lo[k], along[k]), hi[k] = std::max(hi[k], along[k]);
        }
    }
    if (lo[0] > hi[0]) return {};
    const float w = float(t.width), h = float(t.height);
    const float left = std::max(lo[0], 0.0f), right = std::min(hi[0], w);
    const float top = std::max(lo[1], 0.0f), bottom = std::min(hi[1], h);
    Polygon shape = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    shape = clip(clip(shape, {-1, -1}, -lo[2]), {1, 1}, hi[2]);
    shape = clip(clip(shape, {-1, 1}, -lo[3]), {1, -1}, hi[3]);
    for (Vec2& p : shape) p = {p.x / w, p.y / h};
    return shape;
}

}  // namespace

const std::vector<Vec2>& Image::textureOutline() {
    if (texture != outlined_ || texture->version != outlinedVersion_ || texture->paint) {
        texture->paintNow();  // owed pixels are painted for this frame's draw anyway
        outlined_ = texture;
        outlinedVersion_ = texture->version;
        outline_ = visibleOutline(*texture);
    }
    return outline_;
}

std::vector<Polygon> Image::localPolygons() const {
    const RectTransform* rt = rectTransformOrNull();
    if (!rt) return {};
    const Rect r = rt->drawRect();
    if (r.width <= 0 || r.height <= 0) return {};
    Polygon shape = outline(r, cornerRadius);
    const float amount = math::clamp01(fillAmount);
    if (type == Type::Simple || amount >= 1.0f) return {shape};
    if (amount <= 0.0f) return {};

    if (fillMethod == FillMethod::Horizontal) {
        const float cut = fillOrigin == 1 ? r.x + r.width * (1 - amount) : r.x + r.width * amount;
        return {fillOrigin == 1 ? clip(shape, {-1, 0}, -cut) : clip(shape, {1, 0}, cut)};
    }
    if (fillMethod == FillMethod::Vertical) {
        const float cut = fillOrigin == 1 ? r.y + r.height * (1 - amount) : r.y + r.height * amount;
        return {fillOrigin == 1 ? clip(shape, {0, -1}, -cut) : clip(shape, {0, 1}, cut)};
    }
    // Radial: sweep from the origin side around the centre, split in wedges of at most 90 degrees
    // so each wedge is convex and clipping stays a pair of half-planes. Angles are measured with
    // the rect squashed to a square, so an eighth always reaches a corner, whatever the aspect.
    const Vec2 c = r.center();
    const Vec2 squash(2.0f / r.width, 2.0f / r.height);
    const float startDeg = -90.0f + 90.0f * static_cast<float>(((fillOrigin % 4) + 4) % 4);
    const float sweep = 360.0f * amount * (fillClockwise ? -1.0f : 1.0f);
    const int pieces = static_cast<int>(std::ceil(std::abs(sweep) / 90.0f));
    std::vector<Polygon> result;
    for (int i = 0; i < pieces; ++i) {
        float a0 = startDeg + sweep * static_cast<float>(i) / pieces;
        float a1 = startDeg + sweep * static_cast<float>(i + 1) / pieces;
        if (a1 < a0) std::swap(a0, a1);
        const Vec2 d0(std::cos(a0 * math::kDeg2Rad), std::sin(a0 * math::kDeg2Rad));
        const Vec2 d1(std::cos(a1 * math::kDeg2Rad), std::sin(a1 * math::kDeg2Rad));
        // Inside the wedge: left of d0 and right of d1 (counter-clockwise from a0 to a1).
        const Vec2 n0 = Vec2(d0.y, -d0.x) * squash, n1 = Vec2(-d1.y, d1.x) * squash;
        Polygon piece = clip(shape, n0, glm::dot(n0, c));
        piece = clip(piece, n1, glm::dot(n1, c));
        if (piece.size() >= 3) result.push_back(std::move(piece));
    }
    return result;
}

void Image::buildMesh(UiMesh& out, std::shared_ptr<UiTexture>& tex) {
    tex = texture;
    const RectTransform* rt = rectTransformOrNull();
    if (!rt) return;
    const Rect r = rt->drawRect();
    const Affine2 toScreen = rt->localToScreen();
    const Color c = drawnColor();
    auto vertex = [&](Vec2 v) {
        const Vec2 uv = (v - r.min()) / r.size();
        return UiMeshVertex{toScreen.apply(v), {uv.x, 1.0f - uv.y}, c};
    };
    const float radius = std::min(cornerRadius, std::min(r.width, r.height) * 0.5f);
    const bool whole = type == Type::Simple || math::clamp01(fillAmount) >= 1.0f;
    if (whole && r.width > 0 && r.height > 0) {
        if (radius > 0) {
            addRoundedRect(out, r, radius, vertex);
        } else if (texture && texture->width > 0 && texture->height > 0) {
            // A picture's see-through margins (a needle's square, a dial's corners) cost a blended
            // pixel each for nothing: only the part that can show is drawn.
            std::vector<UiMeshVertex> poly;
            for (const Vec2& uv : textureOutline()) poly.push_back(vertex({r.x + uv.x * r.width, r.y + (1 - uv.y) * r.height}));
            out.addConvex(poly);
        }
        else
            out.addQuad(vertex({r.x, r.y}), vertex({r.x + r.width, r.y}), vertex({r.x + r.width, r.y + r.height}),
                         vertex({r.x, r.y + r.height}));
        return;
    }
    std::vector<UiMeshVertex> poly;
    for (const Polygon& p : localPolygons()) {
        poly.clear();
        for (const Vec2& v : p) poly.push_back(vertex(v));
        out.addConvex(poly);
    }
}

}  // namespace engine
