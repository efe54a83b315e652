/*
 * Turns the controller's level number and finish count, both counted from 1, into an objective
 * each frame and hands its finish point to the arrow; a failed lookup leaves the previous target.
 */
#include "game/level_objects/FinishPointer.h"

#include "game/gameplay/ZLT_GameController.h"
#include "game/level_objects/Point.h"

namespace game {

void FinishPointer::update() {
    ZLT_GameController* controller = ZLT_GameController::_gameController.get();
    auto* arrow = object().getComponent<Point>();
    if (!controller || !arrow) return;
    const int level = controller->currentLevelNumber();
    if (level < 1 || static_cast<size_t>(level) > controller->Levels.size()) return;
    const auto& objectives = controller->Levels[static_cast<size_t>(level - 1)].Objectives;
    // FinishCount is one past the objective whose finish point is switched on.
    const int active = controller->finishCount() - 1;
    // A count of 0 gives -1, no point yet; 2 gives index 1, the second objective.
    if (active < 0 || static_cast<size_t>(active) >= objectives.size()) return;
    if (engine::SceneObject* finish = objectives[static_cast<size_t>(active)].FinishPoint.get()) arrow->Target = finish;
}

}  // namespace game
