#include "engine/input/InputSystem.h"

#include "engine/core/Time.h"
#include "engine/input/Bindings.h"
#include "engine/input/Input.h"

namespace engine {

InputSystem::InputSystem() : InputSystem(Bindings::loadDefault()) {}

InputSystem::InputSystem(const Bindings& bindings) {
    Input::reset(/*keepListener=*/true);
    Input::setBindings(bindings);
    Input::setTilt(TiltSettings::load());
}

// Unscaled time: axes keep their speed in slow motion and while paused.
void InputSystem::sampleInput() { Input::update(Time::unscaledDeltaTime); }

}  // namespace engine
