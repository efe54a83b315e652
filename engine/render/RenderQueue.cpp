#include "engine/render/RenderQueue.h"

#include <algorithm>
#include <typeinfo>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Scene.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ScreenFader.h"
#include "engine/render/VirtualCamera.h"

namespace engine {

void RenderQueue::gatherScene(const std::vector<const Scene*>& scenes) {
    views.clear();
    sun = SunSetup{};
    environment = EnvironmentSettings{};
    fadeAlpha = 0;
    const Camera* main = nullptr;
    const Camera* tagged = nullptr;
    const VirtualCamera* vcam = nullptr;
    const Light* light = nullptr;
    bool envFound = false;
    std::vector<const Camera*>& cameras = cameras_;
    cameras.clear();
    // std::function keeps a closure of one reference without a heap allocation; the visitor
    // itself captures more, so it is passed through one.
    auto visit = [&](SceneObject& o) {
            for (auto& c : o.components()) {
                Component* comp = c.get();
                switch (roleOf(*comp)) {
                    case Role::Camera: {
                        auto* cam = static_cast<Camera*>(comp);
                        if (!cam->enabled()) continue;
                        cameras.push_back(cam);
                        if (!tagged && o.compareTag("MainCamera")) tagged = cam;
                        break;
                    }
                    case Role::VirtualCamera: {
                        auto* v = static_cast<VirtualCamera*>(comp);
                        if (v->enabled() && (!vcam || v->priority > vcam->priority)) vcam = v;
                        break;
                    }
                    case Role::Light: {
                        auto* l = static_cast<Light*>(comp);
                        if (!light && l->enabled()) light = l;
                        break;
                    }
                    case Role::Environment: {
                        auto* e = static_cast<RenderEnvironment*>(comp);
                        if (!envFound && e->enabled()) {
                            environment = e->settings;
                            envFound = true;
                        }
                        break;
                    }
                    case Role::Fader: {
                        auto* f = static_cast<ScreenFader*>(comp);
                        if (f->enabled()) fadeAlpha = std::max(fadeAlpha, f->alpha());
                        break;
                    }
                    default: break;
                }
            }
            return true;
    };
    for (const Scene* scene : scenes) scene->visitActive([&visit](SceneObject& o) { return visit(o); });
    main = tagged ? tagged : (cameras.empty() ? nullptr : cameras.front());
    for (const Camera* cam : cameras) {
        ViewSetup v;
        v.position = cam->transform().position();
        v.rotation = cam->transform().rotation();
        v.fieldOfView = cam->fieldOfView;
        v.nearClip = cam->nearClipPlane;
        v.farClip = cam->farClipPlane;
        v.depth = cam->depth;
        if (cam == main && vcam) {
            v.position = vcam->transform().position();
            v.rotation = vcam->transform().rotation();
            v.fieldOfView = vcam->lens.fieldOfView;
            v.nearClip = vcam->lens.nearClipPlane;
            v.farClip = vcam->lens.farClipPlane;
        }
        views.push_back(v);
    }
    // Lowest depth first, cameras of equal depth in scene order: an insertion sort of a handful,
    // stable without the temporary buffer std::stable_sort takes.
    for (size_t i = 1; i < views.size(); ++i)
        for (size_t k = i; k > 0 && views[k].depth < views[k - 1].depth; --k) std::swap(views[k], views[k - 1]);
    if (light) {
        sun.direction = light->transform().forward();
        sun.color = light->color;
        sun.intensity = light->intensity;
        sun.shadows = light->shadows;
        sun.shadowDistance = light->shadowDistance;
        sun.shadowStrength = light->shadowStrength;
    }
}

RenderQueue::Role RenderQueue::roleOf(const Component& c) {
    const void* type = &typeid(c);
    auto it = roles_.find(type);
    if (it != roles_.end()) return it->second;
    const Component* p = &c;
    Role role = Role::Other;
    if (dynamic_cast<const Camera*>(p)) role = Role::Camera;
    else if (dynamic_cast<const VirtualCamera*>(p)) role = Role::VirtualCamera;
    else if (dynamic_cast<const Light*>(p)) role = Role::Light;
    else if (dynamic_cast<const RenderEnvironment*>(p)) role = Role::Environment;
    else if (dynamic_cast<const ScreenFader*>(p)) role = Role::Fader;
    else if (dynamic_cast<const MeshRenderer*>(p)) role = Role::Renderer;
    else if (dynamic_cast<const MeshFilter*>(p)) role = Role::Filter;
    else if (dynamic_cast<const BlobShadow*>(p)) role = Role::Blob;
    roles_.emplace(type, role);
    return role;
}

// The first mesh filter on the object, as getComponent would find it.
const MeshFilter* RenderQueue::filterOf(const SceneObject& o) {
    for (auto& c : o.components())
        if (roleOf(*c) == Role::Filter) return static_cast<const MeshFilter*>(c.get());
    return nullptr;
}

namespace {

struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& m) {
        auto row = [&m](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
        const Vec4 w = row(3);
        for (int i = 0; i < 3; ++i) {
            planes[2 * i] = w + row(i);
            planes[2 * i + 1] = w - row(i);
        }
        for (Vec4& p : planes) p /= std::max(glm::length(Vec3(p)), 1e-20f);
    }
    bool outside(const Vec3& c, float r) const {
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), c) + p.w < -r) return true;
        return false;
    }
};

// The coarsest level whose facets stray at most `tolerance` once a metre measures `unitsPerMetre`
// (pixels or texels).
uint32_t coarsest(const MeshLods& levels, float unitsPerMetre, float tolerance) {
    uint32_t pick = 0;
    const uint32_t count = std::min<uint32_t>(levels.count, uint32_t(levels.mesh.size()));
    while (pick + 1 < count && levels.error[pick + 1] * unitsPerMetre <= tolerance) ++pick;
    return levels.mesh[pick];
}

// (m^2) The squared distance from `eye` to the nearest point of a box about `centre` whose axes are
// the model's columns, `halfExtents` along each in the mesh's own units. A floor under the camera
// is as near as the track lying on it: ordered by their centres, the floor came first and was
// shaded where the track then covered it.
float nearestSquared(const Vec3& eye, const Mat4& model, const Vec3& centre, const Vec3& axes, const Vec3& halfExtents) {
    const Vec3 d = eye - centre;
    Vec3 inside(0.0f);
    for (int i = 0; i < 3; ++i) {
        if (!(axes[i] > 0)) continue;
        const Vec3 along = Vec3(model[i]) / axes[i];
        const float reach = halfExtents[i] * axes[i];
        inside += along * std::clamp(glm::dot(d, along), -reach, reach);
    }
    const Vec3 gap = d - inside;
    return glm::dot(gap, gap);
}

}  // namespace

// Two stacked discs, a wide faint one and a narrow one, read as a patch that darkens to the middle.
// It lies a few centimetres above the ground it was cast on, above thin decals such as a road.
void RenderQueue::addBlob(const BlobShadow& blob, const ViewSetup& view) {
    const Vec3 up = glm::normalize(blob.groundNormal());
    const Vec3 forward = blob.groundForward();
    const Vec3 side = glm::normalize(glm::cross(up, forward));
    Mat4 base(1.0f);
    base[0] = Vec4(side, 0);
    base[1] = Vec4(up, 0);
    base[2] = Vec4(glm::cross(side, up), 0);
    base[3] = Vec4(blob.groundPoint() + up * 0.04f, 1);
    const Vec3 d = blob.groundPoint() - view.position;
    const uint64_t key = (uint64_t(1) << 63) | (uint64_t(blobMesh) << 2);
    for (float part : {1.0f, 0.6f}) {
        const Mat4 model = glm::scale(base, Vec3(blob.halfWidth * part, 1, blob.halfLength * part));
        items_.push_back({key, glm::dot(d, d) - part * 1e-3f, static_cast<uint32_t>(scratch_.size())});
        scratch_.push_back({model, Vec4(0, 0, 0, blob.opacity() * 0.55f), Vec4(0)});
    }
}

// Every opaque solid in view is gathered first, then whatever lies wholly behind one of them
// leaves the camera's list; it still casts its shadow.
void RenderQueue::dropOccluded(const CullSetup& cull, const ViewSetup& view) {
    occluders_.begin(cull.cameraViewProj, view.position, view.nearClip, view.farClip);
    boxes_.clear();
    for (const Item& i : items_) {
        Occluders::Box box;
        const uint32_t mesh = uint32_t((i.key >> 2) & 0xffffffffu);
        const MeshBounds b = i.key >> 63 ? MeshBounds{} : cull.bounds(mesh);
        if (b.halfExtents.x >= 0) {
            const Mat4& model = scratch_[i.instance].model;
            box = occluders_.project(model, b.center, b.halfExtents);
            const std::span<const Vec4> planes = cull.solid(mesh);
            if (!planes.empty()) occluders_.addSolid(planes, model, box);
        }
        boxes_.push_back(box);
    }
    size_t kept = 0;
    for (size_t i = 0; i < items_.size(); ++i)
        if (!occluders_.hidden(boxes_[i])) items_[kept++] = items_[i];
    occluded = int(items_.size() - kept);
    culled += occluded;
    items_.resize(kept);
}

bool RenderQueue::trackStill(const void* renderer, const Mat4& model) {
    auto [it, added] = tracks_.try_emplace(renderer);
    Track& t = it->second;
    // Seen in the frame before with the same pose: one more still frame; moved since: it starts over.
    // Not seen in the frame before (new, or back in the sun's box), nothing says it moves: it is
    // still until it does. Level pieces coming into the box as it steps, or all of them at once after
    // a respawn, would otherwise be drawn as movers for kStillFrames frames, and then again.
    if (added || t.seenAt + 1 != frame_) t.stillFrames = kStillFrames;
    else if (t.model == model) ++t.stillFrames;
    else t.stillFrames = 0;
    t.model = model;
    t.seenAt = frame_;
    return t.stillFrames >= kStillFrames;
}

void RenderQueue::batch(std::vector<Item>::iterator begin, std::vector<Item>::iterator end,
                        std::vector<DrawBatch>& out) {
    for (auto it = begin; it != end; ++it) {
        if (it == begin || (it - 1)->key != it->key) {
            DrawBatch b;
            b.mesh = uint32_t((it->key >> 2) & 0xffffffffu);
            b.lit = (it->key >> 1) & 1;
            b.castShadows = it->key & 1;
            b.firstInstance = static_cast<uint32_t>(instances.size());
            b.distance = it->distance;
            out.push_back(b);
        }
        out.back().instanceCount++;
        instances.push_back(scratch_[it->instance]);
    }
}

void RenderQueue::buildDraws(const std::vector<const Scene*>& scenes, const ViewSetup& view,
                             const MeshResolver& resolve, const CullSetup* cull) {
    items_.clear();
    shadowItems_.clear();
    scratch_.clear();
    culled = 0;
    const bool culling = cull && cull->bounds;
    const Frustum camera(culling ? cull->cameraViewProj : Mat4(1.0f));
    const Frustum sunBox(culling && cull->shadows ? cull->shadowViewProj : Mat4(1.0f));
    const bool tracking = culling && cull->shadows;
    const bool lod = culling && cull->lods && (cull->pixelsAtOneMetre > 0 || cull->shadowTexelsPerMetre > 0);
    if (tracking) ++frame_;
    auto visit = [&](SceneObject& o) {
            for (auto& c : o.components()) {
                const Role role = roleOf(*c);
                if (role == Role::Blob) {
                    auto* blob = static_cast<BlobShadow*>(c.get());
                    if (blobMesh != 0 && blob->enabled() && blob->visible()) addBlob(*blob, view);
                    continue;
                }
                if (role != Role::Renderer) continue;
                auto* r = static_cast<MeshRenderer*>(c.get());
                if (!r->enabled()) continue;
                const MeshFilter* filter = filterOf(o);
                if (!filter) continue;
                const ResolvedMesh resolved = resolve(*filter);
                const uint32_t mesh = resolved.id;
                if (mesh == 0) continue;
                const Material& m = r->material;
                const bool transparent = m.transparent();
                if (m.color.a <= 0.0f) continue;
                InstanceData inst{o.transform().localToWorld(), m.color.vec(),
                                  Vec4(m.emissive.r, m.emissive.g, m.emissive.b, 0)};
                for (int axis = 0; axis < 3; ++axis) inst.model[axis] *= resolved.stretch[axis];
                const bool casts = r->castShadows && !transparent;
                bool seen = true, shadowed = casts;
                uint32_t seenMesh = mesh, castMesh = mesh;
                const Vec3 d = Vec3(inst.model[3]) - view.position;
                float distance = glm::dot(d, d);
                if (culling) {
                    const MeshBounds b = cull->bounds(mesh);
                    if (b.radius >= 0) {
                        const Vec3 centre = Vec3(inst.model * Vec4(b.center, 1));
                        const Vec3 axes(glm::length(Vec3(inst.model[0])), glm::length(Vec3(inst.model[1])),
                                        glm::length(Vec3(inst.model[2])));
                        float radius = b.radius * std::max({axes.x, axes.y, axes.z});
                        if (b.halfExtents.x >= 0) radius = std::min(radius, glm::length(b.halfExtents * axes));
                        seen = !camera.outside(centre, radius);
                        if (seen && !transparent && b.halfExtents.x >= 0)
                            distance = nearestSquared(view.position, inst.model, centre, axes, b.halfExtents);
                        shadowed = casts && cull->shadows && !sunBox.outside(centre, radius);
                        if (lod && (seen || shadowed)) {
                            const MeshLods levels = cull->lods(mesh);
                            const Vec3 along = axes * levels.errorAxes;
                            const float scale = std::max({along.x, along.y, along.z});
                            if (seen && cull->pixelsAtOneMetre > 0) {
                                const float nearest = std::max(glm::length(centre - view.position) - radius, cull->nearClip);
                                seenMesh = coarsest(levels, scale * cull->pixelsAtOneMetre / nearest, cull->lodTolerance);
                            }
                            if (shadowed && cull->shadowTexelsPerMetre > 0)
                                castMesh = coarsest(levels, scale * cull->shadowTexelsPerMetre, cull->shadowLodTolerance);
                        }
                    }
                }
                if (!seen) ++culled;
                if (!seen && !shadowed) continue;
                // Transparent keys sort by nothing but distance later; the key only tells runs apart.
                auto keyOf = [&](uint32_t id) {
                    return (uint64_t(transparent) << 63) | (uint64_t(id) << 2) | (uint64_t(m.lit) << 1) | uint64_t(casts);
                };
                Item item{keyOf(seenMesh), distance, static_cast<uint32_t>(scratch_.size())};
                if (seen) items_.push_back(item);
                if (culling && shadowed) {
                    item.key = keyOf(castMesh);
                    item.still = tracking && trackStill(r, inst.model);
                    shadowItems_.push_back(item);
                }
                scratch_.push_back(inst);
            }
            return true;
    };
    for (const Scene* scene : scenes) scene->visitActive([&visit](SceneObject& o) { return visit(o); });
    occluded = 0;
    if (culling && cull->solid) dropOccluded(*cull, view);
    const auto split = std::partition(items_.begin(), items_.end(), [](const Item& i) { return !(i.key >> 63); });
    auto byKeyThenNear = [](const Item& a, const Item& b) {
        return a.key != b.key ? a.key < b.key : a.distance < b.distance;
    };
    std::sort(items_.begin(), split, byKeyThenNear);
    std::sort(split, items_.end(), [](const Item& a, const Item& b) { return a.distance > b.distance; });

    instances.clear();
    opaque.clear();
    transparent.clear();
    shadowCasters.clear();
    instances.reserve(items_.size() + shadowItems_.size());
    batch(items_.begin(), split, opaque);
    batch(split, items_.end(), transparent);
    // Nearest batch first; a batch's first instance is its nearest.
    std::sort(opaque.begin(), opaque.end(), [](const DrawBatch& a, const DrawBatch& b) { return a.distance < b.distance; });
    stillShadowCasters.clear();
    movingShadowCasters.clear();
    stillCasterKey = 0;
    if (culling) {
        std::sort(shadowItems_.begin(), shadowItems_.end(), byKeyThenNear);
        if (tracking) splitStillCasters();
        else batch(shadowItems_.begin(), shadowItems_.end(), shadowCasters);
    } else {
        for (const DrawBatch& b : opaque)
            if (b.castShadows) shadowCasters.push_back(b);
    }
}

// The still casters go first, in their sorted order, and their instances are hashed (FNV-1a over
// mesh and pose) into the key the renderer compares with the one its cached map was drawn with.
void RenderQueue::splitStillCasters() {
    auto stillFirst = std::stable_partition(shadowItems_.begin(), shadowItems_.end(),
                                            [](const Item& i) { return i.still; });
    batch(shadowItems_.begin(), stillFirst, stillShadowCasters);
    batch(stillFirst, shadowItems_.end(), movingShadowCasters);
    shadowCasters.insert(shadowCasters.end(), stillShadowCasters.begin(), stillShadowCasters.end());
    shadowCasters.insert(shadowCasters.end(), movingShadowCasters.begin(), movingShadowCasters.end());
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    for (const DrawBatch& b : stillShadowCasters) {
        mix(&b.mesh, sizeof b.mesh);
        mix(&b.instanceCount, sizeof b.instanceCount);
        for (uint32_t i = 0; i < b.instanceCount; ++i)
            mix(&instances[b.firstInstance + i].model, sizeof(Mat4));
    }
    stillCasterKey = h;
    // Renderers gone for a second are forgotten, so the table does not grow with every object
    // a level ever showed.
    if (tracks_.size() > 64 && frame_ % 64 == 0)
        std::erase_if(tracks_, [this](const auto& kv) { return frame_ - kv.second.seenAt > 60; });
}

}  // namespace engine
