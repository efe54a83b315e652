#include "engine/render/Occluders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

#include "engine/render/MeshData.h"

namespace engine {
namespace {

constexpr float kFar = std::numeric_limits<float>::infinity();

Vec3 unproject(const Mat4& inverseViewProj, float x, float y, float z) {
    const Vec4 p = inverseViewProj * Vec4(x, y, z, 1);
    return Vec3(p) / p.w;
}

}  // namespace

void Occluders::begin(const Mat4& viewProj, const Vec3& eye, float nearClip, float farClip) {
    viewProj_ = viewProj;
    eye_ = eye;
    near_ = nearClip;
    far_ = farClip;
    const Mat4 inverse = glm::inverse(viewProj);
    forward_ = glm::normalize(unproject(inverse, 0, 0, 1) - unproject(inverse, 0, 0, -1));
    // The far plane is square to the view, so a ray scaled to depth 1 moves evenly across the screen.
    auto ray = [&](float x, float y) {
        const Vec3 through = unproject(inverse, x, y, 1) - eye;
        return through / glm::dot(forward_, through);
    };
    ray0_ = ray(0, 0);
    rayPerX_ = ray(1, 0) - ray0_;
    rayPerY_ = ray(0, 1) - ray0_;
    solids_.clear();
    planes_.clear();
    sorted_ = false;
}

Occluders::Box Occluders::project(const Mat4& model, const Vec3& centre, const Vec3& halfExtents) const {
    // Clip space is linear in the world: the centre and the three half axes are taken there once
    // and the corners summed from them. A perspective w is the depth along the view.
    const Mat4 toClip = viewProj_ * model;
    const Vec4 mid = toClip * Vec4(centre, 1);
    const Vec4 axis[3] = {toClip[0] * halfExtents.x, toClip[1] * halfExtents.y, toClip[2] * halfExtents.z};
    std::array<Vec4, 8> corners;
    Box box;
    box.nearest = kFar;
    for (int k = 0; k < 8; ++k) {
        corners[size_t(k)] = mid + ((k & 1) ? axis[0] : -axis[0]) + ((k & 2) ? axis[1] : -axis[1]) +
                             ((k & 4) ? axis[2] : -axis[2]);
        box.nearest = std::min(box.nearest, corners[size_t(k)].w);
    }
    Vec2 lo(kFar), hi(-kFar);
    auto include = [&](const Vec4& clip) {
        const Vec2 ndc = Vec2(clip) / clip.w;
        lo = glm::min(lo, ndc);
        hi = glm::max(hi, ndc);
    };
    // The part beyond the near plane: the corners there, and where edges cross it.
    for (int k = 0; k < 8; ++k) {
        const Vec4& a = corners[size_t(k)];
        if (a.w >= near_) include(a);
        for (int bit : {1, 2, 4}) {
            const int other = k | bit;
            if (other == k) continue;
            const Vec4& b = corners[size_t(other)];
            if ((a.w < near_) == (b.w < near_)) continue;
            include(glm::mix(a, b, (near_ - a.w) / (b.w - a.w)));
        }
    }
    // Wholly before the near plane, or off screen.
    box.valid = lo.x <= hi.x && hi.x >= -1 && hi.y >= -1 && lo.x <= 1 && lo.y <= 1;
    box.rect = {glm::clamp(lo, Vec2(-1), Vec2(1)), glm::clamp(hi, Vec2(-1), Vec2(1))};
    return box;
}

void Occluders::addSolid(std::span<const Vec4> planes, const Mat4& model, const Box& box) {
    const glm::mat3 axes(model);
    if (planes.empty() || !box.valid || !(glm::determinant(axes) > 0)) return;
    Solid s;
    s.rect = box.rect;
    s.nearest = box.nearest;
    // Planes into the world: n.(A^-1 (p - t)) + d = (A^-T n).p + d - (A^-T n).t. Kept with the
    // eye's side of each, front planes first: a ray that misses one misses the solid.
    const glm::mat3 normals = glm::transpose(glm::inverse(axes));
    const Vec3 origin(model[3]);
    s.first = uint32_t(planes_.size());
    s.count = uint32_t(planes.size());
    for (const Vec4& p : planes) {
        const Vec3 n = normals * Vec3(p);
        planes_.push_back({glm::dot(n, eye_) + p.w - glm::dot(n, origin), n});
    }
    std::partition(planes_.begin() + s.first, planes_.end(), [](const Plane& p) { return p.out > 0; });
    solids_.push_back(s);
    sorted_ = false;
}

float Occluders::entry(const Solid& s, const Vec2& ndc) const {
    const Vec3 ray = ray0_ + ndc.x * rayPerX_ + ndc.y * rayPerY_;
    // It enters through the last front plane it crosses and leaves through the first back plane.
    float enter = -kFar, leave = kFar;
    for (uint32_t i = s.first; i < s.first + s.count; ++i) {
        const Plane& p = planes_[i];
        const float towards = glm::dot(p.normal, ray);
        if (p.out > 0) {
            if (towards >= 0) return -1;
            enter = std::max(enter, -p.out / towards);
        } else if (towards > 0) {
            leave = std::min(leave, -p.out / towards);
        }
    }
    // Before the near plane the solid is clipped open (and the eye may be inside it).
    return enter <= leave && enter >= near_ && enter <= far_ ? enter : -1;
}

void Occluders::sortIntoSquares() {
    auto square = [](float ndc) { return std::clamp(int((ndc + 1) * 0.5f * kGrid), 0, kGrid - 1); };
    squareStart_.assign(kGrid * kGrid + 1, 0);
    auto each = [&](auto&& f) {
        for (uint32_t i = 0; i < solids_.size(); ++i) {
            const Rect& r = solids_[i].rect;
            for (int y = square(r.lo.y); y <= square(r.hi.y); ++y)
                for (int x = square(r.lo.x); x <= square(r.hi.x); ++x) f(size_t(y * kGrid + x), i);
        }
    };
    each([&](size_t at, uint32_t) { ++squareStart_[at + 1]; });
    for (size_t i = 1; i < squareStart_.size(); ++i) squareStart_[i] += squareStart_[i - 1];
    squareSolids_.resize(squareStart_.back());
    std::vector<uint32_t>& fill = fill_;
    fill.assign(squareStart_.begin(), squareStart_.end() - 1);
    each([&](size_t at, uint32_t i) { squareSolids_[fill[at]++] = i; });
    // Nearest first in each square: a box stops looking at the first solid not nearer than it.
    for (size_t at = 0; at + 1 < squareStart_.size(); ++at)
        std::sort(squareSolids_.begin() + squareStart_[at], squareSolids_.begin() + squareStart_[at + 1],
                  [this](uint32_t a, uint32_t b) { return solids_[a].nearest < solids_[b].nearest; });
    sorted_ = true;
}

bool Occluders::hidden(const Box& box) {
    if (solids_.empty() || !box.valid) return false;
    if (!sorted_) sortIntoSquares();
    const Rect& r = box.rect;
    const float nearest = std::max(box.nearest, near_);
    // A margin for rounding: a decal a few millimetres in front of its board stays.
    const float limit = nearest - 1e-3f - nearest * 1e-4f;
    const Vec2 mid = (r.lo + r.hi) * 0.5f;
    const auto square = [](float ndc) { return std::clamp(int((ndc + 1) * 0.5f * kGrid), 0, kGrid - 1); };
    const size_t at = size_t(square(mid.y) * kGrid + square(mid.x));
    for (uint32_t k = squareStart_[at]; k < squareStart_[at + 1]; ++k) {
        const Solid& s = solids_[squareSolids_[k]];
        if (!(s.nearest < limit)) break;
        if (s.rect.lo.x > r.lo.x || s.rect.lo.y > r.lo.y || s.rect.hi.x < r.hi.x ||
            s.rect.hi.y < r.hi.y)
            continue;
        float farthest = 0;
        for (const Vec2& corner : {r.lo, Vec2(r.hi.x, r.lo.y), Vec2(r.lo.x, r.hi.y), r.hi}) {
            const float e = entry(s, corner);
            if (e < 0) {
                farthest = kFar;
                break;
            }
            farthest = std::max(farthest, e);
        }
        if (farthest < limit) return true;
    }
    return false;
}

std::vector<Vec4> convexPlanes(const MeshData& mesh, size_t maxPlanes) {
    if (mesh.indices.size() < 12 || mesh.positions.empty()) return {};
    Vec3 lo = mesh.positions.front(), hi = lo;
    for (const Vec3& p : mesh.positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    const float size = std::max(glm::length(hi - lo), 1e-6f);
    const float tolerance = size * 1e-4f;
    auto corner = [&mesh](size_t t, int k) { return mesh.positions[mesh.indices[t + size_t(k)]]; };
    std::vector<Vec4> planes;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        Vec3 n = glm::cross(corner(t, 1) - corner(t, 0), corner(t, 2) - corner(t, 0));
        const float area = glm::length(n);
        if (!(area > tolerance * tolerance)) continue;
        n /= area;
        const Vec4 plane(n, -glm::dot(n, corner(t, 0)));
        const bool known = std::any_of(planes.begin(), planes.end(), [&](const Vec4& q) {
            return glm::length(Vec3(q) - n) < 1e-4f && std::abs(q.w - plane.w) < tolerance;
        });
        if (known) continue;
        if (planes.size() == maxPlanes) return {};
        planes.push_back(plane);
    }
    // Fewer than four planes bound no solid (a flat plane or heightfield is convex, and open).
    if (planes.size() < 4) return {};
    for (const Vec4& q : planes)
        for (const Vec3& p : mesh.positions)
            if (glm::dot(Vec3(q), p) + q.w > tolerance) return {};
    // Closed: every edge, its corners told apart by position (faces have their own vertices), is
    // met once each way.
    using Key = std::array<long, 6>;
    auto quantise = [size](const Vec3& p, long* out) {
        for (int i = 0; i < 3; ++i) out[i] = std::lround(p[i] / size * 1e5f);
    };
    std::map<Key, int> edges;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
        for (int e = 0; e < 3; ++e) {
            Key key;
            quantise(corner(t, e), key.data());
            quantise(corner(t, (e + 1) % 3), key.data() + 3);
            ++edges[key];
        }
    for (const auto& [key, count] : edges) {
        const Key back{key[3], key[4], key[5], key[0], key[1], key[2]};
        const auto other = edges.find(back);
        if (other == edges.end() || other->second != count) return {};
    }
    return planes;
}

}  // namespace engine
