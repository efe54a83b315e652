#include "engine/physics/PhysicsSystem.h"

#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/HeightfieldCollider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"
#include "engine/physics/WheelDriver.h"

namespace engine {

namespace {
// The system last found and its app. A system goes with its app, so the pair is cleared when the
// system goes and can never name another app's system at the same address.
const App* gLastApp = nullptr;
PhysicsSystem* gLastSystem = nullptr;
}  // namespace

PhysicsSystem::PhysicsSystem() = default;
PhysicsSystem::~PhysicsSystem() {
    if (gLastSystem == this) gLastApp = nullptr, gLastSystem = nullptr;
}

PhysicsSystem* PhysicsSystem::of(const App& app) {
    if (gLastApp == &app) return gLastSystem;
    PhysicsSystem* sys = app.system<PhysicsSystem>();
    if (sys) gLastApp = &app, gLastSystem = sys;
    return sys;
}

PhysicsWorld* PhysicsSystem::worldFor(Scene& scene, bool create) {
    for (auto& [s, w] : worlds_)
        if (s == &scene) return w.get();
    if (!create) return nullptr;
    worlds_.emplace_back(&scene, std::make_unique<PhysicsWorld>(scene));
    return worlds_.back().second.get();
}

void PhysicsSystem::destroyWorld(Scene& scene) {
    for (auto it = worlds_.begin(); it != worlds_.end(); ++it)
        if (it->first == &scene) {
            // Move out first: components detaching during the destructor must not find it.
            std::unique_ptr<PhysicsWorld> dying = std::move(it->second);
            worlds_.erase(it);
            return;
        }
}

void PhysicsSystem::beforeFixedStep() {
    for (auto& [s, w] : worlds_) w->restoreSimulatedPoses();
}

void PhysicsSystem::fixedStep(float dt) {
    // Simulate every world before any callback, so a callback sees all scenes at the same step.
    for (size_t i = 0; i < worlds_.size(); ++i) worlds_[i].second->simulate(dt);
    for (size_t i = 0; i < worlds_.size(); ++i) worlds_[i].second->dispatchEvents();
}

void PhysicsSystem::afterUpdate() {
    if (!(Time::fixedDeltaTime > 0)) return;
    const float alpha = static_cast<float>((Time::time - Time::fixedTime) / Time::fixedDeltaTime);
    for (auto& [s, w] : worlds_) w->interpolate(alpha);
}

void PhysicsSystem::sceneLoaded(Scene& scene) { worldFor(scene, true); }

void PhysicsSystem::sceneUnloading(Scene& scene) { destroyWorld(scene); }

void registerPhysicsComponents() {
    registerComponent<RigidBody>();
    registerComponent<BoxCollider>();
    registerComponent<SphereCollider>();
    registerComponent<CapsuleCollider>();
    registerComponent<MeshCollider>();
    registerComponent<HeightfieldCollider>();
    registerComponent<WheelCollider>();
    registerComponent<WheelDriver>();
    registerComponent<CharacterJoint>();
    registerComponent<HingeJoint>();
}

}  // namespace engine
