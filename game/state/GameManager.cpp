/*
 * Passes outcomes and timer changes to the scene's gameplay controller. It is looked up afresh on
 * each request, so no pointer to it outlives a scene change. State changes come first and stand
 * even when no controller is found.
 */
#include "game/state/GameManager.h"

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "game/SceneNames.h"
#include "game/state/GameControllerLink.h"

namespace game {

std::unique_ptr<GameManager> GameManager::instance;

GameManager& GameManager::Instance() {
    if (!instance) instance = std::make_unique<GameManager>();
    return *instance;
}

// References taken from Instance() before this call dangle afterwards.
void GameManager::ResetInstance() { instance.reset(); }

GameControllerLink* GameManager::FindGameController(const char* caller) {
    engine::App* app = engine::App::currentOrNull();
    engine::SceneObject* obj = app ? app->findWithTag(tags::kGameController) : nullptr;
    GameControllerLink* controller = obj ? obj->getComponent<GameControllerLink>() : nullptr;
    if (!controller)
        engine::log::error("GameManager.{}: no active object tagged \"GameController\" carries the gameplay controller",
                           caller);
    return controller;
}

void GameManager::TaskComplete() {
    // A count of 1 drops to 0; a further call leaves 0 yet still runs the outcome gate.
    if (Objectives >= 1) --Objectives;
    if (GameControllerLink* c = FindGameController("TaskComplete")) c->CheckAds();
}

void GameManager::GameLoose(int /*reasonIndex: the outcome always runs with reason 0*/) {
    if (GameStatus == "Loose") {
        engine::log::warning("Game loose being called multiple times !");
        return;
    }
    // Set before CheckAds so that a repeated loss, even one raised during that call, stops at the
    // guard above.
    GameStatus = "Loose";
    if (GameControllerLink* c = FindGameController("GameLoose")) c->CheckAds();
}

void GameManager::PauseTimer() {
    if (GameControllerLink* c = FindGameController("PauseTimer")) c->SetTimerPaused(true);
}

void GameManager::ResumeTimer() {
    if (GameControllerLink* c = FindGameController("ResumeTimer")) c->SetTimerPaused(false);
}

}  // namespace game
