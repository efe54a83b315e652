/*
 * Runs the tutorial as a loop: showMessage opens a message and sets nextMsg, ShowInstruction
 * closes it on the matching step, and nextMessage waits, then opens the next or completes the
 * task.
 */
#include "game/level_objects/GameTutorial.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/state/GameManager.h"

namespace game {

namespace {

void setActive(const engine::Ref<engine::SceneObject>& o, bool active) {
    if (engine::SceneObject* obj = o.get()) obj->setActive(active);
}

}  // namespace

void GameTutorial::start() {
    if (Instruction.empty()) {
        engine::log::warning("GameTutorial on {} has no messages", object().path());
        return;
    }
    showMessage(0);
    x = 1;
}

void GameTutorial::showMessage(int index) {
    setActive(MsgPanel, true);
    setActive(Instruction[static_cast<size_t>(index)], true);
    nextMsg = true;
}

void GameTutorial::ShowInstruction(int count) {
    if (!nextMsg || count != x) return;
    // Moves on before the pause, while nextMsg stays false, so a repeated report is dropped.
    x = count + 1;
    engine::Time::timeScale = 1;
    setActive(MsgPanel, false);
    setActive(Instruction[static_cast<size_t>(count - 1)], false);
    nextMsg = false;
    startCoroutine(nextMessage(count));
}

engine::Sequence GameTutorial::nextMessage(int count) {
    co_await engine::WaitForSeconds{kPauseSeconds};
    if (count == static_cast<int>(Instruction.size())) {
        engine::log::info("Tutorial complete");
        GameManager::Instance().TaskComplete();
        co_return;
    }
    // The finished step's number is also the next message's index: after step 1, index 1 is the
    // second message.
    showMessage(count);
}

}  // namespace game
