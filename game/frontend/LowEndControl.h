#pragma once
// On a low-end device, pulls the far clipping distance of a camera (and of the camera rig's
// virtual camera on the same object) in to cameraFar.
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/render/Camera.h"
#include "engine/render/VirtualCamera.h"

namespace game {

class LowEndControl : public engine::Behaviour {
public:
    ENGINE_TYPE(LowEndControl)

    float cameraFar = 150.0f;  // (m)
    engine::Ref<engine::Camera> camera;
    engine::Ref<engine::VirtualCamera> virtualCamera;  // found on this object

    void onEnable() override;

    template <class V> void reflect(V& v) {
        v.field("cameraFar", cameraFar);
        v.field("camera", camera);
    }
};

}  // namespace game
