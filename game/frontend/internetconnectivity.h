#pragma once
// Keeps its object (a "watch a video" button) only while the device is online and a rewarded
// video is ready; tested each time the object is enabled.
#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"

namespace game {

class internetconnectivity : public engine::Behaviour {
public:
    ENGINE_TYPE(internetconnectivity)

    void onEnable() override;

    template <class V> void reflect(V&) {}
};

}  // namespace game
