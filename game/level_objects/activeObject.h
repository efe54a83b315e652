#pragma once
// Hides the first child of its object whenever the object is enabled and shows it again
// 4 seconds (scaled) later: an obstacle or a sign that blinks out as the rider arrives.
#include "engine/core/Behaviour.h"

namespace engine {
class AuthoringReport;
}

namespace game {

class activeObject : public engine::Behaviour {
public:
    ENGINE_TYPE(activeObject)

    static constexpr float kHiddenSeconds = 4;  // (s, scaled)

    // Content checks: what the loader cannot tell from the fields alone.
    void checkAuthoring(engine::AuthoringReport& report) const;
    void onEnable() override;

    template <class V> void reflect(V&) {}

private:
    engine::Sequence showAgain(engine::Ref<engine::SceneObject> child);
};

}  // namespace game
