#include "engine/render/RenderQueue.h"

#include <algorithm>

#include "engine/core/Scene.h"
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
    std::vector<const Camera*> cameras;
    for (const Scene* scene : scenes)
        scene->visitActive([&](SceneObject& o) {
            for (auto& c : o.components()) {
                Component* comp = c.get();
                if (auto* cam = dynamic_cast<Camera*>(comp)) {
                    if (!cam->enabled()) continue;
                    cameras.push_back(cam);
                    if (!tagged && o.compareTag("MainCamera")) tagged = cam;
                } else if (auto* v = dynamic_cast<VirtualCamera*>(comp)) {
                    if (v->enabled() && (!vcam || v->priority > vcam->priority)) vcam = v;
                } else if (auto* l = dynamic_cast<Light*>(comp)) {
                    if (!light && l->enabled()) light = l;
                } else if (auto* e = dynamic_cast<RenderEnvironment*>(comp)) {
                    if (!envFound && e->enabled()) {
                        environment = e->settings;
                        envFound = true;
                    }
                } else if (auto* f = dynamic_cast<ScreenFader*>(comp)) {
                    if (f->enabled()) fadeAlpha = std::max(fadeAlpha, f->alpha());
                }
            }
            return true;
        });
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
    std::stable_sort(views.begin(), views.end(), [](const ViewSetup& a, const ViewSetup& b) { return a.depth < b.depth; });
    if (light) {
        sun.direction = light->transform().forward();
        sun.color = light->color;
        sun.intensity = light->intensity;
        sun.shadows = light->shadows;
        sun.shadowDistance = light->shadowDistance;
        sun.shadowStrength = light->shadowStrength;
    }
}

void RenderQueue::buildDraws(const std::vector<const Scene*>& scenes, const ViewSetup& view,
                             const MeshResolver& resolve) {
    items_.clear();
    scratch_.clear();
    for (const Scene* scene : scenes)
        scene->visitActive([&](SceneObject& o) {
            for (auto& c : o.components()) {
                auto* r = dynamic_cast<MeshRenderer*>(c.get());
                if (!r || !r->enabled()) continue;
                const MeshFilter* filter = o.getComponent<MeshFilter>();
                if (!filter) continue;
                const uint32_t mesh = resolve(*filter);
                if (mesh == 0) continue;
                const Material& m = r->material;
                const bool transparent = m.transparent();
                if (m.color.a <= 0.0f) continue;
                InstanceData inst{o.transform().localToWorld(), m.color.vec(),
                                  Vec4(m.emissive.r, m.emissive.g, m.emissive.b, 0)};
                const Vec3 d = Vec3(inst.model[3]) - view.position;
                // Transparent keys sort by nothing but distance later; the key only tells runs apart.
                const uint64_t key = (uint64_t(transparent) << 63) | (uint64_t(mesh) << 2) |
                                     (uint64_t(m.lit) << 1) | uint64_t(r->castShadows && !transparent);
                items_.push_back({key, glm::dot(d, d), static_cast<uint32_t>(scratch_.size())});
                scratch_.push_back(inst);
            }
            return true;
        });
    const auto split = std::partition(items_.begin(), items_.end(), [](const Item& i) { return !(i.key >> 63); });
    std::sort(items_.begin(), split, [](const Item& a, const Item& b) { return a.key < b.key; });
    std::sort(split, items_.end(), [](const Item& a, const Item& b) { return a.distance > b.distance; });

    instances.clear();
    opaque.clear();
    transparent.clear();
    instances.reserve(items_.size());
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        const bool isTransparent = it >= split;
        auto& list = isTransparent ? transparent : opaque;
        if (list.empty() || (it != items_.begin() && (it - 1)->key != it->key) || it == split) {
            DrawBatch b;
            b.mesh = uint32_t((it->key >> 2) & 0xffffffffu);
            b.lit = (it->key >> 1) & 1;
            b.castShadows = it->key & 1;
            b.firstInstance = static_cast<uint32_t>(instances.size());
            list.push_back(b);
        }
        list.back().instanceCount++;
        instances.push_back(scratch_[it->instance]);
    }
}

}  // namespace engine
