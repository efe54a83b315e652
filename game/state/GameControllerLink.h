#pragma once
// What the game state needs of the gameplay controller. ZLT_GameController implements it; the
// game state finds the controller on the active object tagged "GameController" and reaches it
// through this, so state/ does not depend on gameplay/.
namespace game {

class GameControllerLink {
public:
    virtual ~GameControllerLink() = default;
    // The outcome gate between the end of a run and its result.
    virtual void CheckAds() = 0;
    // Freezes (true) or resumes (false) the level countdown: the controller's TimerPaused.
    virtual void SetTimerPaused(bool paused) = 0;
};

}  // namespace game
