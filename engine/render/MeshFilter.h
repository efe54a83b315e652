#pragma once
// Which mesh an object shows: a shape built in code by name, with its size parameters.
// Objects with equal parameters share one mesh on the GPU, which is what lets the renderer draw
// them in one instanced batch; shapes that are one mesh stretched (see unitShape) share it
// whatever their sizes.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/MeshData.h"

namespace engine {

class MeshFilter : public Component {
public:
    ENGINE_TYPE(MeshFilter)

    // "box", "wedge", "cylinder", "sphere", "capsule", "plane", "torus" or "heightfield".
    std::string shape = "box";
    Vec3 size{1.0f};             // (m) box and wedge extents; plane and heightfield use x and z
    float radius = 0.5f;         // (m) cylinder, sphere, capsule; torus ring radius
    float height = 2.0f;         // (m) cylinder and capsule, along y
    float tubeRadius = 0.15f;    // (m) torus
    int segments = 24;           // around the axis
    int columns = 0, rows = 0;   // heightfield samples
    std::vector<float> heights;  // (m) heightfield, row by row along +z

    template <class V> void reflect(V& v) {
        v.field("shape", shape);
        v.field("size", size);
        v.field("radius", radius);
        v.field("height", height);
        v.field("tubeRadius", tubeRadius);
        v.field("segments", segments);
        v.field("columns", columns);
        v.field("rows", rows);
        v.field("heights", heights);
    }

    // Takes another filter's shape and its parameters (a copy of a model: a showroom bike, a ghost).
    void copyShapeFrom(const MeshFilter& other) {
        shape = other.shape;
        size = other.size;
        radius = other.radius;
        height = other.height;
        tubeRadius = other.tubeRadius;
        segments = other.segments;
        columns = other.columns;
        rows = other.rows;
        heights = other.heights;
    }

    // Equal keys mean equal meshes. Unknown shapes build an empty mesh (and key as such).
    // `level` picks a coarser version of a round shape (see lodLevels); a level's key is the key of
    // the same shape authored with that level's segments, so the two share one mesh.
    std::string meshKey(int level = 0) const;
    MeshData build(int level = 0) const;
    static bool isKnownShape(std::string_view shape);

    // Levels of detail, for a round shape that is small on screen or in the shadow map: level 0 is
    // the shape as authored, each further level has half the segments of the one before (and half
    // the rings or sides), as long as that leaves kMinLodSegments. Flat-faced shapes have one level.
    static constexpr int kMaxLodLevels = 4;
    static constexpr int kMinLodSegments = 6;
    int lodLevels() const;
    // (m) How far the facets of `level` fall inside the true round surface at most, unscaled. 0 for
    // flat-faced shapes.
    float lodError(int level) const;
    // The axes that error lies along (1) or not (0): a cylinder's facets stray only across its axis,
    // so a tall one is judged by its width.
    Vec3 lodErrorAxes() const;

    // Boxes, wedges and planes of any size, and cylinders and spheres of one segment count, are one
    // mesh stretched along its axes: this gives that shape at unit size and the stretch that takes
    // it back to this one, so all of them share one mesh and one batch. False for shapes whose form
    // changes with their proportions, and for sizes that are not positive (left as authored).
    bool unitShape(MeshFilter& unit, Vec3& stretch) const;

private:
    int segmentsAt(int level) const;
};

}  // namespace engine
