#pragma once
// Fills the control hub every frame from the virtual input package: the "Vertical" and
// "Horizontal" axes (or the device tilt for steering), the full-throttle key "2", the rider's
// weight keys F/V and E/Q, the stability toggle Z, and the held buttons X, R and Right Shift.
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "game/bike/controlHub.h"

namespace game {

// The forward axis is divided by this, so a fully held key gives 1 / 1.112 (about 0.8993), just
// under the bike's 0.9 full-throttle band: full throttle and the wheelie take the "2" key.
inline constexpr float kKeyboardAxisScale = 1.112f;
inline constexpr float kKeyboardFullForward = 1.0f / kKeyboardAxisScale;  // the forward axis held fully

// Source of steering: the virtual axis "Horizontal" or the accelerometer's x.
enum class control { mobile = 0, accelaration = 1 };
ENGINE_ENUM(control, mobile, accelaration)

class keyboardControls : public engine::Behaviour {
public:
    ENGINE_TYPE(keyboardControls)

    engine::Ref<engine::SceneObject> ctrlHub;  // "gameScenario", found at start
    engine::Ref<controlHub> outsideControls;   // the record written, found at start
    engine::Ref<engine::SceneObject> reverse;  // the scene's reverse label; not read here
    control controls = control::mobile;

    void start() override;
    void update() override;

    template <class V> void reflect(V& v) {
        v.field("ctrlHub", ctrlHub);
        v.field("outsideControls", outsideControls);
        v.field("reverse", reverse);
        v.field("controls", controls);
    }
};

}  // namespace game
