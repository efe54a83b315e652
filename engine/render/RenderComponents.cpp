#include "engine/render/RenderComponents.h"

#include "engine/core/Reflect.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderEnvironment.h"
#include "engine/render/ScreenFader.h"
#include "engine/render/VirtualCamera.h"

namespace engine {

void registerRenderComponents() {
    registerComponent<Camera>("Camera");
    registerComponent<MeshFilter>("MeshFilter");
    registerComponent<MeshRenderer>("MeshRenderer");
    registerComponent<Light>("Light");
    registerComponent<RenderEnvironment>("RenderEnvironment");
    registerComponent<VirtualCamera>("VirtualCamera");
    registerComponent<ScreenFader>("ScreenFader");
}

}  // namespace engine
