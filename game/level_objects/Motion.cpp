#include "game/level_objects/Motion.h"

#include "engine/core/Device.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/DeviceClass.h"
#include "game/SceneNames.h"
#include "game/rider/bikeStunts.h"

namespace game {

namespace {
constexpr float kStuntDelay = 0.3f;  // (s, scaled) wait before the spins of stunts 1 and 3
}  // namespace

float Motion::slowMotionDelay(int memoryMB) { return isLowEndMemory(memoryMB) ? 1.2f : 0.7f; }
float Motion::slowMotionTimeScale(int memoryMB) { return isLowEndMemory(memoryMB) ? 1.3f : 0.6f; }

void Motion::onTriggerEnter(engine::Collider& other) {
    if (!other.compareTag(tags::kPlayerCollider)) return;
    auto* body = other.getComponentInParent<engine::RigidBody>();
    auto* stunts = other.getComponentInParent<bikeStunts>();
    if (!body || !stunts) return;  // the tag belongs on a collider below the bike's root

    const engine::Vec3 up = body->transform().up();
    const engine::Vec3 forward = body->transform().forward();
    constexpr auto kMode = engine::ForceMode::Acceleration;  // mass-independent, this step only

    if (stunt1) {
        body->addForce(up * stunt_1_Force, kMode);
        stunts->DO_Stunt_1(kStuntDelay);
    }
    if (stunt2) {
        // Only the authored vector is scaled; the heading is added as a unit push.
        body->addForce(forward + upForce * stunt_2_Force, kMode);
        stunts->PlayAudioShot();
    }
    if (stunt3) {
        body->addForce(forward + upForce_3 * stunt_3_Force, kMode);
        const int memory = engine::Device::systemMemoryMB();
        stunts->DO_STUNT_2(slowMotionDelay(memory));
        engine::Time::timeScale = slowMotionTimeScale(memory);
        if (engine::SceneObject* side = sideCamera.get()) side->setActive(true);
    }
    if (stunt_4) {
        body->addForce(forward + upForce_Stunt4 * stunt_4_Force, kMode);
        stunts->DO_STUNT_3(kStuntDelay);
    }
}

}  // namespace game
