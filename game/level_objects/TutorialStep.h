#pragma once
// Reports one tutorial step (GameTutorial::ShowInstruction(count)) when the rider does what the
// message asks: holds an input for a moment, or rides through this object's trigger. It reports
// whenever that happens; the tutorial ignores reports that are not the one it waits for.
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace engine {
class Collider;
}

namespace engine {
class AuthoringReport;
}

namespace game {

class GameTutorial;
class controlHub;

enum class TutorialAction { Throttle, Brake, Steer, Weight, Boost, Gate };
ENGINE_ENUM(TutorialAction, Throttle, Brake, Steer, Weight, Boost, Gate)

class TutorialStep : public engine::Behaviour {
public:
    ENGINE_TYPE(TutorialStep)

    engine::Ref<GameTutorial> tutorial;
    int count = 1;  // the message this step finishes, counted from 1
    TutorialAction action = TutorialAction::Throttle;
    float holdSeconds = 0.5f;  // (s, scaled) an input must be held this long to count

    static constexpr float kInputThreshold = 0.3f;  // |input| above this counts as doing it
    // keyboardControls writes exactly 1 only for the full-throttle key; the held forward axis
    // tops out below it.
    static constexpr float kFullThrottle = 0.99f;

    // Content checks: what the loader cannot tell from the fields alone.
    void checkAuthoring(engine::AuthoringReport& report) const;
    void start() override;
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;

    template <class V> void reflect(V& v) {
        v.field("tutorial", tutorial);
        v.field("count", count);
        v.field("action", action);
        v.field("holdSeconds", holdSeconds);
    }

    // Whether the hub shows `action` being done (Gate never does).
    static bool doing(TutorialAction action, const controlHub& hub);

private:
    void report();
    engine::Ref<controlHub> hub;
    float held = 0;         // (s, scaled)
    bool reported = false;  // this hold was reported; the input must be let go first
};

}  // namespace game
