#pragma once
// The UI the gameplay controller drives: panels (scene objects switched on and off) and texts.
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

struct Game_Dialogues {
    using Panel = engine::Ref<engine::SceneObject>;
    using Label = engine::Ref<engine::Text>;

    Panel LevelComplete;  // a level other than the last playable one completed
    Panel FinalComplete;  // the last playable level completed
    Panel LevelFailed;
    Panel ReasonObject;  // part of LevelFailed, on when a reason is shown
    Panel rateUs;        // after levels 3 and 4 while the player has not rated
    engine::Ref<engine::Image> GameOverLogo;
    Label GameOverText;
    Panel GameExit;    // hidden at set-up, never shown by the controller
    Panel PauseMenu;   // hidden at set-up; the pause button shows it
    Panel HelpScreen;  // hidden at set-up, never shown by the controller
    Panel LoadingScreen;
    Panel gameInControl;  // shown when the run starts, hidden when the controls come on
    Panel Timer;          // countdown display, timed levels only
    Label Timer_txt;      // "mm:ss", red in the last 15 seconds
    Label InstructionText;
    Label pickCheckpoint;  // switched on by checkpoints
    Panel rewardedPanel;
    Label score;
    Label totalCoins;
    Label failedCoins;
    Label finalCompleteTotalCoins;
    Label finalCompleteTotalEarn;
    Label rewardEarnedText;
    Panel ShowingAd;  // counts down before an interstitial
    Label countAd;
    Panel resetTrigger;  // fall notice; on from the fall detector, off once the bike is back

    template <class V> void reflect(V& v) {
        v.field("LevelComplete", LevelComplete);
        v.field("FinalComplete", FinalComplete);
        v.field("LevelFailed", LevelFailed);
        v.field("ReasonObject", ReasonObject);
        v.field("rateUs", rateUs);
        v.field("GameOverLogo", GameOverLogo);
        v.field("GameOverText", GameOverText);
        v.field("GameExit", GameExit);
        v.field("PauseMenu", PauseMenu);
        v.field("HelpScreen", HelpScreen);
        v.field("LoadingScreen", LoadingScreen);
        v.field("gameInControl", gameInControl);
        v.field("Timer", Timer);
        v.field("Timer_txt", Timer_txt);
        v.field("InstructionText", InstructionText);
        v.field("pickCheckpoint", pickCheckpoint);
        v.field("rewardedPanel", rewardedPanel);
        v.field("score", score);
        v.field("totalCoins", totalCoins);
        v.field("failedCoins", failedCoins);
        v.field("finalCompleteTotalCoins", finalCompleteTotalCoins);
        v.field("finalCompleteTotalEarn", finalCompleteTotalEarn);
        v.field("rewardEarnedText", rewardEarnedText);
        v.field("ShowingAd", ShowingAd);
        v.field("countAd", countAd);
        v.field("resetTrigger", resetTrigger);
    }
};

}  // namespace game
