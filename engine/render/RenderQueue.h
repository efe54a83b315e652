#pragma once
// What one view draws this frame, gathered from the scenes without touching GL, so batching,
// sorting and camera choice are testable headless.
//
// Opaque objects are grouped by (mesh, shading mode, casts shadows): each group is one instanced
// draw, whatever the colours, since colour travels per instance. Transparent objects are sorted
// back to front from the camera; runs of neighbours that share a mesh and mode still share a draw.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Occluders.h"
#include "engine/render/RenderEnvironment.h"

namespace engine {

class Scene;
class SceneObject;
class Component;
class Camera;
class MeshFilter;
class BlobShadow;

struct InstanceData {
    Mat4 model;     // object to world
    Vec4 color;     // rgba
    Vec4 emissive;  // rgb; a unused
};

struct DrawBatch {
    uint32_t mesh = 0;  // id from the mesh resolver
    bool lit = true;
    bool castShadows = true;
    uint32_t firstInstance = 0, instanceCount = 0;
    // (m^2) Squared, from the camera to its first instance: to the nearest point of that one's box
    // for opaque batches whose mesh bounds are known, else to its origin.
    float distance = 0;
};

// One camera's view: pose and lens after any virtual camera has been applied.
struct ViewSetup {
    Vec3 position{0.0f};
    Quat rotation{1, 0, 0, 0};
    float fieldOfView = 60.0f;  // (deg)
    float nearClip = 0.3f;      // (m)
    float farClip = 1000.0f;    // (m)
    float depth = 0;
};

struct SunSetup {
    Vec3 direction = glm::normalize(Vec3(0.45f, -0.75f, 0.5f));  // the way the light travels
    Color color{1.0f, 0.96f, 0.88f, 1};
    float intensity = 1.0f;
    bool shadows = true;
    float shadowDistance = 80.0f;  // (m)
    float shadowStrength = 0.75f;
};

// The GPU mesh a filter shows (0 for none: the object is skipped), and the stretch along its own
// axes that takes that mesh to the filter's size: shapes that are one mesh stretched share a mesh
// built at unit size (see MeshFilter::unitShape), and so a batch.
struct ResolvedMesh {
    uint32_t id = 0;
    Vec3 stretch{1.0f};
    ResolvedMesh(uint32_t mesh = 0, const Vec3& by = Vec3(1.0f)) : id(mesh), stretch(by) {}
};
using MeshResolver = std::function<ResolvedMesh(const MeshFilter&)>;

// A mesh's bounds in its own space: a sphere, and a box about the same centre when known (tighter
// for a long or flat mesh stretched unevenly). A negative radius is never culled.
struct MeshBounds {
    Vec3 center{0.0f};
    float radius = -1;             // (m)
    Vec3 halfExtents{-1.0f};       // (m) negative: not known
};

// A mesh's coarser versions, finest first; level 0 is the mesh itself.
struct MeshLods {
    uint32_t count = 1;
    std::array<uint32_t, 4> mesh{};
    std::array<float, 4> error{};  // (m) how far each level's facets stray from the true surface, unscaled
    Vec3 errorAxes{1.0f};          // the mesh's axes that error lies along (1) or not (0)
};

// What a view may leave out: objects wholly outside the camera's frustum are not drawn by it, and
// shadow casters wholly outside the sun's box cast nothing. With level-of-detail figures set, a
// round mesh is drawn at the coarsest level whose facets stray less than `lodTolerance` from the
// true shape: on screen for the camera, in the shadow map's texels for the sun. On a software
// rasteriser every vertex and triangle costs the one thread that submits them.
struct CullSetup {
    Mat4 cameraViewProj{1.0f};
    bool shadows = false;
    Mat4 shadowViewProj{1.0f};
    std::function<MeshBounds(uint32_t mesh)> bounds;
    std::function<MeshLods(uint32_t mesh)> lods;  // none: every mesh as it is
    // A mesh's outward face planes when it is a closed convex solid (see convexPlanes), else none:
    // such solids hide from the camera what lies wholly behind them (see Occluders). No
    // function: nothing is hidden.
    std::function<std::span<const Vec4>(uint32_t mesh)> solid;
    // (px) what a metre across measures on screen one metre from the camera: the view's height over
    // 2 tan(fov / 2). 0: no level of detail.
    float pixelsAtOneMetre = 0;
    float shadowTexelsPerMetre = 0;  // (1/m) the shadow map's; 0: casters as they are
    float nearClip = 0.3f;           // (m)
    float lodTolerance = 0.5f;       // (px)
    float shadowLodTolerance = 0.5f; // (texels)
};

class RenderQueue {
public:
    // Finds cameras, the sun, the environment and the screen fader in the scenes (active objects only).
    void gatherScene(const std::vector<const Scene*>& scenes);
    // Builds the instances and batches as seen from `view` (transparent order depends on it).
    // Opaque batches come nearest first, and the instances of each nearest first, so the depth
    // test spares the pixels behind them.
    void buildDraws(const std::vector<const Scene*>& scenes, const ViewSetup& view, const MeshResolver& resolve,
                    const CullSetup* cull = nullptr);

    std::vector<ViewSetup> views;  // enabled cameras, lowest depth first
    SunSetup sun;
    EnvironmentSettings environment;
    float fadeAlpha = 0;  // strongest active screen fader

    std::vector<InstanceData> instances;
    std::vector<DrawBatch> opaque;
    std::vector<DrawBatch> transparent;    // back to front
    std::vector<DrawBatch> shadowCasters;  // for the sun's shadow map
    // The same casters split by whether they have held still: a caster whose pose has not changed
    // for kStillFrames frames is still, and the renderer keeps the still ones' shadow map between
    // frames. stillCasterKey changes whenever the still set (meshes, poses, order) does.
    std::vector<DrawBatch> stillShadowCasters, movingShadowCasters;
    uint64_t stillCasterKey = 0;
    static constexpr uint32_t kStillFrames = 8;
    uint32_t blobMesh = 0;                 // flat unit disc for blob shadows; 0: blobs are not drawn
    int culled = 0;                        // objects the camera's frustum left out, or hidden
    int occluded = 0;                      // of those, hidden behind solids in view

private:
    // What a component is to the renderer. A frame visits every component of the scenes twice, and
    // a chain of dynamic casts on each cost more than the rest of the queue: the casts run once per
    // concrete type, and the answer is kept.
    enum class Role : uint8_t { Other, Camera, VirtualCamera, Light, Environment, Fader, Renderer, Filter, Blob };
    Role roleOf(const Component& c);
    const MeshFilter* filterOf(const SceneObject& o);
    std::unordered_map<const void*, Role> roles_;  // by the component's type_info

    struct Item {
        uint64_t key;
        float distance;  // (m^2) squared, from the camera (see DrawBatch::distance)
        uint32_t instance;
        bool still = false;  // a shadow caster that has not moved lately
    };
    // Where each renderer was drawn last, so a caster that holds still can be told from one that moves.
    struct Track {
        Mat4 model{1.0f};
        uint32_t stillFrames = 0;
        uint32_t seenAt = 0;  // frame counter of the last sighting
    };
    bool trackStill(const void* renderer, const Mat4& model);
    void splitStillCasters();
    void addBlob(const BlobShadow& blob, const ViewSetup& view);
    void dropOccluded(const CullSetup& cull, const ViewSetup& view);
    void batch(std::vector<Item>::iterator begin, std::vector<Item>::iterator end, std::vector<DrawBatch>& out);
    std::vector<Item> items_;
    std::vector<Item> shadowItems_;
    std::vector<InstanceData> scratch_;
    Occluders occluders_;
    std::vector<Occluders::Box> boxes_;  // per item, as projected for the occluders
    std::unordered_map<const void*, Track> tracks_;
    std::vector<const Camera*> cameras_;
    uint32_t frame_ = 0;  // counts builds that track casters
};

}  // namespace engine
