#pragma once
// The garage's look at a bike: the meshes of a gameplay bike template, copied without anything
// that would drive it (rigid body, wheel colliders, controller, sounds) and without its animated
// rider. One template per bike
// serves the showroom and the ride, so what the garage shows is what the level spawns.
#include "engine/core/Behaviour.h"
#include "engine/core/Prefab.h"
#include "engine/core/Reflect.h"

namespace game {

class ShowroomModel : public engine::Behaviour {
public:
    ENGINE_TYPE(ShowroomModel)

    engine::PrefabRef model;  // a bike template of prefabs/bikes/

    void awake() override;

    template <class V> void reflect(V& v) { v.field("model", model); }

private:
    bool built = false;
};

}  // namespace game
