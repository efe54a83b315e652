/*
 * Hands the render component types to registerComponent one by one; they are the same eight that
 * RenderQueue::roleOf tells apart, so a new kind the queue must read needs a line here and a role
 * there.
 */
#include "engine/render/RenderComponents.h"

#include "engine/core/Reflect.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderEnvironment.h"
#include "engine/render/ScreenFader.h"
#include "engine/render/VirtualCamera.h"

namespace engine {

void registerRenderComponents() {
    registerComponent<Camera>();
    registerComponent<MeshFilter>();
    registerComponent<MeshRenderer>();
    registerComponent<Light>();
    registerComponent<RenderEnvironment>();
    registerComponent<VirtualCamera>();
    registerComponent<ScreenFader>();
    registerComponent<BlobShadow>();
}

}  // namespace engine
