#pragma once
// The solid shapes in a camera's view, so that objects wholly behind one of them are not handed to
// the driver. A software rasteriser's submitting thread pays for every triangle it is given, hidden
// or not, and in the levels a sixth to a third of the camera's triangles lit no pixel: props down
// the track behind the top edge of a ramp, far trees behind near ones. Those are small and far, so
// cheap ones (about 0.1 us each against 0.17 for the rider's): the test has to cost less still.
//
// Conservative, so nothing that would show is left out, and exact, with nothing rasterised: a ray
// enters a convex solid through the last of its front planes it crosses. An object's box projects
// into a rectangle on screen; when the rays through that rectangle's four corners all hit one
// solid, every ray between them does (the solid is convex, so is the rectangle), and that solid's
// front is farthest at one of those corners (along each face plane the reciprocal of depth runs
// evenly across the screen). The object is hidden when that depth is nearer than its box's nearest
// corner. Depths are along the view direction (m).
#include <span>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

struct MeshData;

class Occluders {
public:
    // Starts an empty set for a view: `viewProj` the camera's, `eye` where it stands.
    void begin(const Mat4& viewProj, const Vec3& eye, float nearClip, float farClip);

    struct Rect {
        Vec2 lo, hi;  // normalised device coordinates, clamped to the view
    };
    // Where a box falls on screen: the rectangle its part beyond the near plane covers, and its
    // nearest depth (m). Not valid when it is off screen or wholly before the near plane.
    struct Box {
        bool valid = false;
        Rect rect;
        float nearest = 0;
    };
    // A box in its own space (`centre`, `halfExtents`), placed by `model`.
    Box project(const Mat4& model, const Vec3& centre, const Vec3& halfExtents) const;

    // A convex solid drawn opaque this frame: its outward face planes in its own space (n.p + d = 0,
    // positive outside), placed by `model`, and its bounding box as projected. Mirrored placements
    // are left out (their faces turn inside out under back-face culling).
    void addSolid(std::span<const Vec4> planes, const Mat4& model, const Box& box);

    // Whether a projected box lies wholly behind one solid added so far.
    bool hidden(const Box& box);

private:
    struct Plane {
        float out;          // (m) how far the eye lies in front of it (scaled by the normal), negative behind
        Vec3 normal;        // in the world
    };
    struct Solid {
        Rect rect;
        float nearest;      // (m)
        uint32_t first, count;  // its planes in planes_, front ones first
    };
    // (m) The depth at which the ray through a point of the screen enters the solid, or a negative
    // value when it misses it, enters before the near plane or beyond the far one.
    float entry(const Solid& s, const Vec2& ndc) const;
    void sortIntoSquares();

    Mat4 viewProj_{1.0f};
    Vec3 eye_{0.0f}, forward_{0, 0, 1};
    Vec3 ray0_{0.0f}, rayPerX_{0.0f}, rayPerY_{0.0f};  // the ray through ndc (0, 0), scaled to depth 1, and its change
    float near_ = 0.3f, far_ = 1000.0f;
    std::vector<Solid> solids_;
    std::vector<Plane> planes_;
    // Solids by the squares of a coarse grid over the screen that their rectangles reach: a solid
    // that covers a box covers the square of the box's centre.
    static constexpr int kGrid = 24;
    std::vector<uint32_t> squareStart_, squareSolids_;
    bool sorted_ = false;
    std::vector<uint32_t> fill_;  // scratch for the sort
};

// The outward planes of a closed convex mesh's faces (n unit length), one per distinct face plane,
// or none when the mesh is not convex or has more than `maxPlanes` of them.
std::vector<Vec4> convexPlanes(const MeshData& mesh, size_t maxPlanes);

}  // namespace engine
