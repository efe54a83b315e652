#pragma once
// Removes its own scene object (with everything below it) as soon as it touches a car prop, an
// object tagged exactly "Enemy".
#include "engine/core/Behaviour.h"

namespace engine {
class Collider;
}

namespace game {

class CarDestroyer : public engine::Behaviour {
public:
    ENGINE_TYPE(CarDestroyer)

    void onTriggerEnter(engine::Collider& other) override;

    template <class V> void reflect(V&) {}
};

}  // namespace game
