#pragma once
// What every mode of the executable does first: register component types and globals, and prepare
// an app with its systems and the content scenes.
namespace engine {
class App;
}

namespace app {

// Every module's registration function; called once at start-up.
void registerEverything();
// Systems and scenes of a fresh app (the game, and each scenario file). Scenario runs are silent:
// the silent back end keeps the same clock, and opening a sound device is most of a run's start-up.
bool setupApp(engine::App& app, bool silentAudio = false);

}  // namespace app
