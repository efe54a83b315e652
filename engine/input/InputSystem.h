#pragma once
// Joins the virtual input package to the frame: pass 1 applies everything the devices pushed since
// the last frame (key edges, axis smoothing in unscaled time, pointers to the UI listener).
#include <filesystem>

#include "engine/core/App.h"

namespace engine {

struct Bindings;

class InputSystem : public System {
public:
    // Starts from a clean input state with the shipped bindings and the player's overrides.
    InputSystem();
    // Starts from a clean input state with the given bindings (tests).
    explicit InputSystem(const Bindings& bindings);

    void sampleInput() override;
};

}  // namespace engine
