/*
 * Each enable looks up the virtual camera and logs the memory size; if isLowEndMemory accepts it,
 * both far planes are overwritten, and disabling does not restore them.
 */
#include "game/frontend/LowEndControl.h"

#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "game/DeviceClass.h"

namespace game {

void LowEndControl::onEnable() {
    virtualCamera = getComponent<engine::VirtualCamera>();
    const int memory = engine::Device::systemMemoryMB();
    engine::log::info("System memory: {} MB", memory);
    if (!isLowEndMemory(memory)) return;
    if (engine::VirtualCamera* v = virtualCamera.get()) v->lens.farClipPlane = cameraFar;
    if (engine::Camera* c = camera.get()) c->farClipPlane = cameraFar;
}

}  // namespace game
