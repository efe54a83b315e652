#pragma once
// What every mode of the executable does first: register component types and globals, and prepare
// an app with its systems and the content scenes.
namespace engine {
class App;
}

namespace app {

// Every module's registration function; called once at start-up.
void registerEverything();
// Systems and scenes of a fresh app (the game, and each scenario file).
bool setupApp(engine::App& app);

}  // namespace app
