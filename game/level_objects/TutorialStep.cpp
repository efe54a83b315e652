/*
 * Watches the rider's controls, or a trigger volume, for the one action this step teaches and
 * tells the tutorial when it happens. start finds the hub on the scenario object; update then
 * times how long doing stays true and reports once per hold. Gate steps bypass that timing, since
 * doing is false for them and the trigger calls report directly.
 */
#include "game/level_objects/TutorialStep.h"

#include <cmath>

#include "engine/core/App.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "game/SceneNames.h"
#include "game/bike/controlHub.h"
#include "game/level_objects/GameTutorial.h"
#include "game/state/GameManager.h"

namespace game {

void TutorialStep::start() {
    if (engine::SceneObject* scenario = engine::App::current().find(names::kGameScenario))
        hub = scenario->getComponent<controlHub>();
}

bool TutorialStep::doing(TutorialAction action, const controlHub& h) {
    switch (action) {
        case TutorialAction::Throttle: return h.Vertical > kInputThreshold;
        case TutorialAction::Brake: return h.Vertical < -kInputThreshold || h.rearBrakeOn;
        case TutorialAction::Steer: return std::abs(h.Horizontal) > kInputThreshold;
        case TutorialAction::Weight:
            return std::abs(h.VerticalMassShift) > kInputThreshold || std::abs(h.HorizontalMassShift) > kInputThreshold;
        // Full throttle also passes the Throttle test, but 0.5, say, passes only that one.
        case TutorialAction::Boost: return h.Vertical >= kFullThrottle;
        case TutorialAction::Gate: return false;
    }
    return false;
}

void TutorialStep::update() {
    const controlHub* h = hub.get();
    // Input before the start control or behind a panel is not the rider riding.
    if (!h || GameManager::Instance().gameComplete || !doing(action, *h)) {
        // A single frame without the input restarts the count, so separate short presses do not
        // add up.
        held = 0;
        reported = false;
        return;
    }
    held += engine::Time::deltaTime;
    if (!reported && held >= holdSeconds) {
        reported = true;
        report();
    }
}

void TutorialStep::onTriggerEnter(engine::Collider& other) {
    // No latch here: each entry of a player collider reports again.
    if (action == TutorialAction::Gate && other.compareTag(tags::kPlayerCollider)) report();
}

void TutorialStep::report() {
    if (GameTutorial* t = tutorial.get()) t->ShowInstruction(count);
}

}  // namespace game
