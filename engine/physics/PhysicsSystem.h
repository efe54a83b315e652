#pragma once
// Joins the physics to the App's frame: a world per scene as it loads, one world step per fixed
// step (trigger and collision callbacks right after it), interpolated poses before late update.
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/App.h"

namespace engine {

class PhysicsWorld;

class PhysicsSystem : public System {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;

    void beforeFixedStep() override;
    void fixedStep(float dt) override;
    void afterUpdate() override;
    void sceneLoaded(Scene& scene) override;
    void sceneUnloading(Scene& scene) override;

    PhysicsWorld* worldFor(Scene& scene, bool create);
    // The app's physics system, or null. Kept from the last look-up: ray casts ask for it several
    // times a step, and finding it by type is a cast per system.
    static PhysicsSystem* of(const App& app);
    void destroyWorld(Scene& scene);

private:
    std::vector<std::pair<Scene*, std::unique_ptr<PhysicsWorld>>> worlds_;
};

// Registers the physics component types with the content loader (RigidBody, BoxCollider, ...).
void registerPhysicsComponents();

}  // namespace engine
