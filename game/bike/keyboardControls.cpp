/*
 * Copies keyboard, axis and tilt input into the shared control record once per frame. start() must
 * have found the record before update() runs. Throttle, steering and the held buttons are
 * overwritten from the current input, so letting go needs no handling of its own; the weight
 * shifts and the stability toggle build on the value already in the record.
 */
#include "game/bike/keyboardControls.h"

#include "engine/core/App.h"
#include "engine/input/Input.h"
#include "engine/input/KeyNames.h"
#include "game/SceneNames.h"

namespace game {

using engine::Input;

namespace {
// Read every frame: the names are looked up once.
const int kFullThrottleKey = engine::keys::index("2"), kWeightForwardKey = engine::keys::index("F"),
          kWeightBackKey = engine::keys::index("V"), kWeightRightKey = engine::keys::index("E"),
          kWeightLeftKey = engine::keys::index("Q"), kEspKey = engine::keys::index("Z"),
          kRearBrakeKey = engine::keys::index("X"), kRestartKey = engine::keys::index("R"),
          kFullRestartKey = engine::keys::index("RightShift");
}  // namespace

void keyboardControls::start() {
    ctrlHub = engine::App::current().find(names::kGameScenario);
    outsideControls = ctrlHub ? ctrlHub->getComponent<controlHub>() : nullptr;
}

void keyboardControls::update() {
    controlHub& hub = *outsideControls;
    const bool fullThrottleKey = Input::getKey(kFullThrottleKey);

    // Backward values pass unscaled.
    if (!fullThrottleKey) {
        const float axis = Input::getAxis("Vertical");
        hub.Vertical = axis / kKeyboardAxisScale;
        // Undoes the division for braking: an axis of -1 stays -1, while +1 ends at about 0.899.
        if (axis < 0) hub.Vertical *= kKeyboardAxisScale;
    }
    hub.Horizontal = controls == control::mobile ? Input::getAxis("Horizontal") : Input::acceleration().x;
    if (fullThrottleKey) hub.Vertical = 1;

    // Weight shifts ramp by 0.1 per frame, not per second, and snap back when let go.
    const bool f = Input::getKey(kWeightForwardKey), v = Input::getKey(kWeightBackKey);
    // From rest the full shift takes about ten frames. With F and V both held the steps cancel,
    // except at the top: 1.0 stays 1.0, then drops to 0.9.
    if (f) hub.VerticalMassShift = hub.VerticalMassShift + 0.1f > 1.0f ? 1.0f : hub.VerticalMassShift + 0.1f;
    if (v) hub.VerticalMassShift = hub.VerticalMassShift - 0.1f < -1.0f ? -1.0f : hub.VerticalMassShift - 0.1f;
    if (!f && !v) hub.VerticalMassShift = 0;

    const bool e = Input::getKey(kWeightRightKey), q = Input::getKey(kWeightLeftKey);
    if (e) hub.HorizontalMassShift = hub.HorizontalMassShift + 0.1f > 1.0f ? 1.0f : hub.HorizontalMassShift + 0.1f;
    if (q) hub.HorizontalMassShift = hub.HorizontalMassShift - 0.1f < -1.0f ? -1.0f : hub.HorizontalMassShift - 0.1f;
    if (!e && !q) hub.HorizontalMassShift = 0;

    // Reacts to the press alone; testing the held state would flip the mode on each frame.
    if (Input::getKeyDown(kEspKey)) hub.ESPMode = !hub.ESPMode;

    hub.rearBrakeOn = Input::getKey(kRearBrakeKey);
    hub.restartBike = Input::getKey(kRestartKey);
    hub.fullRestartBike = Input::getKey(kFullRestartKey);
}

}  // namespace game
