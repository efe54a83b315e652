#pragma once
// Joins the physics to the App's frame: a world per scene as it loads, one world step per fixed
// step (trigger and collision callbacks right after it), interpolated poses before late update.
#include "engine/core/App.h"

namespace engine {

class PhysicsSystem : public System {
public:
    void fixedStep(float dt) override;
    void afterUpdate() override;
    void sceneLoaded(Scene& scene) override;
    void sceneUnloading(Scene& scene) override;
};

// Registers the physics component types with the content loader (RigidBody, BoxCollider, ...).
void registerPhysicsComponents();

}  // namespace engine
