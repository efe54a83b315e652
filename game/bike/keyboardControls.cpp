#include "game/bike/keyboardControls.h"

#include "engine/core/App.h"
#include "engine/input/Input.h"
#include "game/SceneNames.h"

namespace game {

using engine::Input;

void keyboardControls::start() {
    ctrlHub = engine::App::current().find(names::kGameScenario);
    outsideControls = ctrlHub ? ctrlHub->getComponent<controlHub>() : nullptr;
}

void keyboardControls::update() {
    controlHub& hub = *outsideControls;
    const bool fullThrottleKey = Input::getKey("2");

    // Backward values pass unscaled.
    if (!fullThrottleKey) {
        const float axis = Input::getAxis("Vertical");
        hub.Vertical = axis / kKeyboardAxisScale;
        if (axis < 0) hub.Vertical *= kKeyboardAxisScale;
    }
    hub.Horizontal = controls == control::mobile ? Input::getAxis("Horizontal") : Input::acceleration().x;
    if (fullThrottleKey) hub.Vertical = 1;

    // Weight shifts ramp by 0.1 per frame, not per second, and snap back when let go.
    const bool f = Input::getKey("F"), v = Input::getKey("V");
    if (f) hub.VerticalMassShift = hub.VerticalMassShift + 0.1f > 1.0f ? 1.0f : hub.VerticalMassShift + 0.1f;
    if (v) hub.VerticalMassShift = hub.VerticalMassShift - 0.1f < -1.0f ? -1.0f : hub.VerticalMassShift - 0.1f;
    if (!f && !v) hub.VerticalMassShift = 0;

    const bool e = Input::getKey("E"), q = Input::getKey("Q");
    if (e) hub.HorizontalMassShift = hub.HorizontalMassShift + 0.1f > 1.0f ? 1.0f : hub.HorizontalMassShift + 0.1f;
    if (q) hub.HorizontalMassShift = hub.HorizontalMassShift - 0.1f < -1.0f ? -1.0f : hub.HorizontalMassShift - 0.1f;
    if (!e && !q) hub.HorizontalMassShift = 0;

    if (Input::getKeyDown("Z")) hub.ESPMode = !hub.ESPMode;

    hub.rearBrakeOn = Input::getKey("X");
    hub.restartBike = Input::getKey("R");
    hub.fullRestartBike = Input::getKey("RightShift");
}

}  // namespace game
