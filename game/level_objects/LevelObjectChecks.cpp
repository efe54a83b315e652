// The content checks of the level objects: a prop without the child, audio source or trigger it
// works through, a tutorial without messages, a decoration outside the gameplay scene.
#include <fmt/format.h>

#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/AuthoringCheck.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "game/gameplay/ZLT_GameController.h"
#include "game/level_objects/GameTutorial.h"
#include "game/level_objects/Motion.h"
#include "game/level_objects/SoundPlayTime.h"
#include "game/level_objects/TutorialStep.h"
#include "game/level_objects/activeObject.h"
#include "game/level_objects/checkPoint.h"
#include "game/level_objects/deactiveTimed.h"

namespace game {

namespace {

// Trigger entries reach behaviours on the trigger's own object.
void needTrigger(const engine::Component& c, engine::AuthoringReport& report, const char* why) {
    // One trigger among several colliders is enough; an object with only solid colliders still
    // gets the error.
    std::vector<engine::Collider*> colliders;
    c.object().getComponents<engine::Collider>(colliders);
    for (const engine::Collider* col : colliders)
        if (col->isTrigger()) return;
    report.error("", fmt::format("needs a trigger collider on its own object: {}", why));
}

}  // namespace

void checkPoint::checkAuthoring(engine::AuthoringReport& report) const {
    needTrigger(*this, report, "without one the bike can never pass it");
}

void Motion::checkAuthoring(engine::AuthoringReport& report) const {
    needTrigger(*this, report, "without one no stunt ever starts");
    // The reference to another object is judged only when a whole scene is checked, while the
    // trigger test above needs just this object and runs either way.
    if (report.wholeScene() && stunt3 && !sideCamera) report.error("sideCamera", "stunt 3 switches on a side camera");
}

void activeObject::checkAuthoring(engine::AuthoringReport& report) const {
    if (transform().childCount() == 0) report.error("", "needs a child to hide and show again");
}

void SoundPlayTime::checkAuthoring(engine::AuthoringReport& report) const {
    // The two tests are independent, so a prop lacking both source and clip gets two errors in one
    // pass.
    if (!getComponent<engine::AudioSource>()) report.error("", "needs an AudioSource on its object to play through");
    if (!sound01) report.error("sound01", "no clip to play");
}

void GameTutorial::checkAuthoring(engine::AuthoringReport& report) const {
    if (Instruction.empty()) report.error("Instruction", "a tutorial needs at least one message");
    // An empty list is reported in every check; the entries and the panel are references, so they
    // wait for a whole scene.
    if (!report.wholeScene()) return;
    // Each empty entry gets its own error under its index from 0: a missing third message is
    // reported as Instruction.2, though its step number is 3.
    for (size_t i = 0; i < Instruction.size(); ++i)
        if (!Instruction[i]) report.error(fmt::format("Instruction.{}", i), "empty message");
    if (!MsgPanel) report.error("MsgPanel", "no panel to show the messages on");
}

void TutorialStep::checkAuthoring(engine::AuthoringReport& report) const {
    // ShowInstruction matches the count against a waiting number that starts at 1, so 0 or less
    // would never be accepted.
    if (count < 1) report.error("count", fmt::format("steps are counted from 1, not {}", count));
    // Other actions do not depend on a collider here, so only Gate is held to this.
    if (action == TutorialAction::Gate) needTrigger(*this, report, "a Gate step is reported by riding through it");
    if (!report.wholeScene()) return;
    const GameTutorial* t = tutorial.get();
    // The count is compared only once a tutorial is found. With four messages the last number that
    // can wait is 4, so a step 5 would be ignored for good.
    if (!t) report.error("tutorial", "no tutorial to report to");
    else if (count > static_cast<int>(t->Instruction.size()))
        report.error("count", fmt::format("the tutorial has {} messages; step {} never comes", t->Instruction.size(), count));
}

void deactiveTimed::checkAuthoring(engine::AuthoringReport& report) const {
    // A controller anywhere in the scene satisfies this; content checked outside a whole scene is
    // not judged.
    if (report.wholeScene() && !report.scene().findObjectOfType<ZLT_GameController>())
        report.error("", "flies into the gameplay scene's chase camera; this scene has no ZLT_GameController");
}

}  // namespace game
