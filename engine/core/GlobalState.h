#pragma once
// State that outlives an App: the clock, device overrides, input, physics settings, audio's global
// pause, tweening defaults, and whatever the layers above keep in statics (the game state, the
// loaded save, links to the running controller). Tests reset it after every test and the scenario
// runner before every file, so one run never leaks into the next. The content and data folders are
// where a run takes place, not its state: the runner keeps them, the test listener resets them.
//
// A layer that adds a static that a run can change registers how to put it back:
//     engine::addGlobalReset("game state", [] { GameManager::ResetInstance(); });
#include <functional>
#include <string>

namespace engine {

// Registering the same name again replaces the earlier reset (set-ups run more than once).
void addGlobalReset(std::string name, std::function<void()> reset);
// The runtime's own state, then every registered reset in the order they were first added.
void resetGlobalState();

}  // namespace engine
