#pragma once
// Tutorial messages shown one after another. Each waits until its step is reported through
// ShowInstruction(its number, counted from 1); then it hides, and 3 seconds (scaled) later the next
// one shows. Reports of any other step, or while no message is waiting, are ignored, so steps can
// be reported by whatever notices them, in any order. After the last message the tutorial's task
// is complete (GameManager::TaskComplete).
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace engine {
class AuthoringReport;
}

namespace game {

class GameTutorial : public engine::Behaviour {
public:
    ENGINE_TYPE(GameTutorial)

    std::vector<engine::Ref<engine::SceneObject>> Instruction;  // the messages, in order
    engine::Ref<engine::SceneObject> MsgPanel;                  // the panel behind them

    // ---- run time ----
    bool nextMsg = false;  // the current message is waiting for its step
    int x = 0;             // number of the waiting message, counted from 1

    static constexpr float kPauseSeconds = 3;  // (s, scaled) between a step and the next message

    // Content checks: what the loader cannot tell from the fields alone.
    void checkAuthoring(engine::AuthoringReport& report) const;
    void start() override;
    void ShowInstruction(int count);

    template <class V> void reflect(V& v) {
        v.field("Instruction", Instruction);
        v.field("MsgPanel", MsgPanel);
        v.field("nextMsg", nextMsg);
        v.field("x", x);
        v.method("ShowInstruction", &GameTutorial::ShowInstruction);
    }

private:
    engine::Sequence nextMessage(int count);
    void showMessage(int index);
};

}  // namespace game
