/*
 * Hands each front-end component class to the engine's type registry through one templated call
 * per class, and keeps no state or result of its own. The template works on the complete class, so
 * each component's own header is included here; a forward declaration would not do.
 */
#include "game/frontend/RegisterFrontendTypes.h"

#include "engine/core/Reflect.h"
#include "game/frontend/ConsentScript.h"
#include "game/frontend/ControlsScreen.h"
#include "game/frontend/KeyHint.h"
#include "game/frontend/LowEndControl.h"
#include "game/frontend/Quality_Seetings.h"
#include "game/frontend/Settings.h"
#include "game/frontend/ShowroomModel.h"
#include "game/frontend/Turntable.h"
#include "game/frontend/ZLT_LevelSelection.h"
#include "game/frontend/ZLT_MainMenu.h"
#include "game/frontend/ZLT_PlayerSelection.h"
#include "game/frontend/ZLT_SplashScreen.h"
#include "game/frontend/internetconnectivity.h"

namespace game {

// A new front-end component takes two edits here, its include and its registerComponent line.
// Plain helper structs such as Selection_Elements are not behaviours and have no line.
void registerFrontendTypes() {
    engine::registerComponent<ConsentScript>();
    engine::registerComponent<ZLT_SplashScreen>();
    engine::registerComponent<ZLT_MainMenu>();
    engine::registerComponent<ZLT_PlayerSelection>();
    engine::registerComponent<ZLT_LevelSelection>();
    engine::registerComponent<Settings>();
    engine::registerComponent<ControlsScreen>();
    engine::registerComponent<KeyHint>();
    engine::registerComponent<Quality_Seetings>();
    engine::registerComponent<LowEndControl>();
    engine::registerComponent<internetconnectivity>();
    engine::registerComponent<Turntable>();
    engine::registerComponent<ShowroomModel>();
}

}  // namespace game
