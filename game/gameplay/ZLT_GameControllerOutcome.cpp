// The objective chain, the countdown, the outcome gate and sequence, and the reward payments.
#include <fmt/format.h>

#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/ads/MyAdsManager.h"
#include "game/gameplay/PanelSwitch.h"
#include "game/gameplay/ZLT_GameController.h"
#include "game/records/RideRecorder.h"
#include "game/services/AnalyticsEvents.h"
#include "game/state/GameManager.h"
#include "game/state/SaveData.h"
#include "game/state/ZLT_SaveLoad.h"

namespace game {

namespace {

// Skips a label that does not resolve, so callers can write to every panel without checking which
// labels this scene has.
void setText(const engine::Ref<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.get()) t->text = text;
}

// Reads the live status, which can still change after the run is settled; code past the gate uses
// settledLost instead.
bool lost() { return GameManager::Instance().GameStatus == "Loose"; }

}  // namespace

// ---- objective chain -------------------------------------------------------------------------

void ZLT_GameController::ActivateFinishPoint() {
    // FinishCount is the number of finish points switched on so far, because ShowInstruction
    // raises it after each switch. With three objectives, calls at counts 0, 1 and 2 switch on
    // points 0, 1 and 2, each turning off the one before; the call at count 3 turns off point 2
    // and reports the task complete.
    auto& objectives = level().Objectives;
    const int n = static_cast<int>(objectives.size());
    engine::log::info("FinishCount {} of {} objectives", FinishCount, n);
    if (FinishCount == 0) {
        setActive(objectives[0].FinishPoint, true);
        ShowInstruction();
    } else if (FinishCount == n) {
        setActive(objectives[static_cast<size_t>(n - 1)].FinishPoint, false);
        GameManager::Instance().TaskComplete();
    } else if (FinishCount < n) {
        setActive(objectives[static_cast<size_t>(FinishCount - 1)].FinishPoint, false);
        setActive(objectives[static_cast<size_t>(FinishCount)].FinishPoint, true);
        ShowInstruction();
    }
    // Past the end (a checkpoint entered after the task was complete) there is nothing to switch.
}

void ZLT_GameController::ShowInstruction() {
    auto& objectives = level().Objectives;
    if (FinishCount >= 0 && static_cast<size_t>(FinishCount) < objectives.size()) {
        const std::string& instruction = objectives[static_cast<size_t>(FinishCount)].Instruction;
        // An objective without text leaves the previous instruction on screen.
        if (!instruction.empty()) setText(Game_Elements.InstructionText, instruction);
    }
    // Raised even when there was no text to show, since ActivateFinishPoint picks its next step
    // from this count. An extra call just to refresh the text would skip an objective.
    FinishCount += 1;
}

// ---- countdown -------------------------------------------------------------------------------

std::string ZLT_GameController::FormatCountdown(int minutes, int seconds) {
    // Two digits are a minimum width: 65 seconds shows as 01:05, while 100 minutes still prints in
    // full.
    return fmt::format("{:02}:{:02}", minutes, seconds);
}

void ZLT_GameController::GameTimer() {
    if (TimerPaused) return;
    GameManager& gm = GameManager::Instance();
    // The clock stops once the run is lost or no objective is left, though the label below is
    // still rewritten.
    if (LevelTime >= 0 && !lost() && gm.Objectives >= 1) LevelTime -= 1;
    const int s = static_cast<int>(LevelTime);
    // A LevelTime of 125 gives 2 minutes and 5 seconds.
    minutes = s / 60;
    seconds = s - 60 * minutes;
    setText(Game_Elements.Timer_txt, FormatCountdown(minutes, seconds));
    // The warning covers 15 down to just above 0 and returns early, so the loss test below is
    // reached only outside that range.
    if (LevelTime > 0 && LevelTime <= 15) {
        if (engine::Text* t = Game_Elements.Timer_txt.get()) t->color = engine::Color(1, 0, 0, 1);
        setActive(SFX_Elements.CountDown, true);
        // With no objective left the clock stands still inside the warning range, so the sound
        // switched on just above must go off again in the same call.
        if (gm.Objectives <= 0) setActive(SFX_Elements.CountDown, false);
        return;
    }
    // Once the end-of-run gate has opened the run is settled: the clock may still tick down on
    // screen, but it can no longer turn a completed level into a loss.
    if (LevelTime == 0 && !lost() && gm.Objectives >= 1 && !gateOpened) {
        // The tick from 1 to 0 skips the warning branch, so the sound it left on is stopped here.
        setActive(SFX_Elements.CountDown, false);
        gm.GameLoose(0);
    }
}

// ---- outcome ---------------------------------------------------------------------------------

void ZLT_GameController::CheckAds() {
    // One outcome per run: a second report (a late countdown loss, a checkpoint after the finish)
    // must not start a second gate.
    if (gateOpened) {
        engine::log::info("CheckAds: the run is already settled");
        return;
    }
    // The gate opens and the result is copied before anything waits. The ad countdown spans
    // several frames, and a status change during it must not alter what OnLevelCheck pays or
    // shows.
    gateOpened = true;
    settledLost = lost();
    MyAdsManager* ads = MyAdsManager::Instance();
    // An ad needs a connection, a manager and a loaded interstitial; failing any of these, the
    // outcome follows at once in the same call.
    if (engine::Device::online() && ads && (ads->IsInterstitialLoaded() || ads->interstitalAdLoaded)) {
        startCoroutine(loadAd());
        return;
    }
    OnLevelCheck(0);
}

// ---- the ad countdown ------------------------------------------------------------------------

void ZLT_GameController::setSlowMotion() {
    // A pause menu opened during the countdown or the outcome keeps the game stopped.
    if (!paused) engine::Time::timeScale = 0.1f;
}

engine::Sequence ZLT_GameController::loadAd() {
    co_await engine::WaitForSeconds{0.3f};
    setActive(Game_Elements.ShowingAd, true);
    setSlowMotion();
    adTimeCount = 3;
    setText(Game_Elements.countAd, std::to_string(adTimeCount));
    // Real time, because slow motion is on by now: at a scale of 0.1 a scaled wait of 0.8 s would
    // last 8 s.
    co_await engine::WaitForSecondsRealtime{0.8f};
    startCoroutine(CountingAdsTime());
}

// Each pass shows the count, lowers it and starts a fresh pass while it is not negative. From 3 it
// shows 3, 2, 1 and 0 at 0.3 s each, and the fourth pass, reaching -1, goes on to the ad.
engine::Sequence ZLT_GameController::CountingAdsTime() {
    setText(Game_Elements.countAd, std::to_string(adTimeCount));
    co_await engine::WaitForSecondsRealtime{0.3f};
    adTimeCount -= 1;
    engine::log::info("Ad countdown {}", adTimeCount);
    if (adTimeCount >= 0) {
        startCoroutine(CountingAdsTime());
        co_return;
    }
    engine::log::info("Ad countdown over; asking for the interstitial");
    co_await engine::WaitForSecondsRealtime{0.1f};
    setActive(Game_Elements.ShowingAd, false);
    if (MyAdsManager* ads = MyAdsManager::Instance())
        ads->ShowInterstitialAds(ads->adPriority, PlaceholderName::Gameplay);
    // Runs whether or not a manager was there to ask, so the outcome never depends on an ad being
    // shown.
    OnLevelCheck(0);
}

// A missing source or clip only means silence; the outcome sequence carries on.
void ZLT_GameController::playEffect(const std::shared_ptr<engine::AudioClip>& clip) {
    engine::SceneObject* fx = FX_AudioSource.get();
    auto* source = fx ? fx->getComponent<engine::AudioSource>() : nullptr;
    if (source && clip) source->playOneShot(clip);
}

void ZLT_GameController::OnLevelCheck(int reasonIndex) {
    // The outcome is settled once per run, as the gate found it: a report arriving later (a
    // tutorial's last step after the finish, a checkpoint left uncleared, a loss during the ad
    // countdown) neither pays again nor turns a win into a loss.
    if (outcomeChecked) {
        engine::log::info("OnLevelCheck: the outcome is already settled");
        return;
    }
    outcomeChecked = true;
    // Reached without CheckAds, this opens the gate itself, so a later CheckAds returns early and
    // the countdown can no longer report a loss.
    if (!gateOpened) {
        gateOpened = true;
        settledLost = lost();
    }
    Level_Data& L = level();
    SaveData& save = *SaveData::Instance;
    if (!settledLost) {
        if (L.GiveReward) {
            setText(Game_Elements.score, std::to_string(L.coinsReward));
            setText(Game_Elements.finalCompleteTotalEarn, std::to_string(L.coinsReward));
            save.Coins = SaveData::CoinsAfter(save.Coins, L.coinsReward);
            // Saved at the moment of payment, because UpdateLevel saves only when the level goes
            // up and a replayed level would not reach that save.
            ZLT_SaveLoad::SaveProgress();
        }
        if (auto* recorder = getComponent<RideRecorder>()) recorder->runWon();
        DisableAudio();
        playEffect(SFX_Elements.LevelCompleteSFX);
        startCoroutine(OnLevelStatus());
        // Written after the payment so the panels show the new balance; a level without a reward
        // still shows the current one.
        setText(Game_Elements.totalCoins, std::to_string(save.Coins));
        setText(Game_Elements.finalCompleteTotalCoins, std::to_string(save.Coins));
    } else {
        DisableAudio();
        if (ReasonBased) SetGameOverReason(reasonIndex);
        playEffect(SFX_Elements.LevelFailedSFX);
        startCoroutine(OnLevelStatus());
        setText(Game_Elements.failedCoins, std::to_string(save.Coins));
    }
    setActive(playerControls, false);
}

// An index outside States logs an error and leaves the reason display untouched, while the failure
// itself still proceeds.
void ZLT_GameController::SetGameOverReason(int reasonIndex) {
    if (!States.empty() && reasonIndex >= 0 && static_cast<size_t>(reasonIndex) < States.size()) {
        const GameOver& reason = States[static_cast<size_t>(reasonIndex)];
        setActive(Game_Elements.ReasonObject, true);
        if (engine::Image* logo = Game_Elements.GameOverLogo.get()) logo->texture = reason.Icon;
        setText(Game_Elements.GameOverText, reason.Reason);
        return;
    }
    engine::log::error("Game over reason for index {} does not exist !", reasonIndex);
}

engine::Sequence ZLT_GameController::OnLevelStatus() {
    Update_Type(engine::tween::UpdateMode::Normal);
    cancelInvoke();
    GameManager::Instance().PauseTimer();
    setActive(SFX_Elements.CountDown, false);
    GameManager::Instance().gameComplete = true;

    const std::string prefix = "gameplay_" + std::to_string(currentLevel);
    // Branches on the settled result, not the live status, so the panel agrees with what
    // OnLevelCheck paid.
    if (settledLost) {
        co_await engine::WaitForSeconds{GameLooseDelay};
        setActive(Game_Elements.LevelFailed, true);
        AnalyticsEvents::Event(prefix + "_failed", prefix + "_failed", "levelfailed");
    } else {
        // Progress is raised before the delay, so leaving while the win panel is still pending
        // does not lose the unlocked level.
        UpdateLevel();
        co_await engine::WaitForSeconds{GameWinDelay};
        // The last playable level ends on the final panel in place of the usual one.
        setActive(currentLevel == PlayableLevels ? Game_Elements.FinalComplete : Game_Elements.LevelComplete, true);
        AnalyticsEvents::Event(prefix + "_completed", prefix + "_completed", "completed");
        // The rating panel is offered only after winning level 3 or 4, and only while rateUs is
        // still 0.
        if ((currentLevel == 3 || currentLevel == 4) && SaveData::Instance->rateUs == 0)
            setActive(Game_Elements.rateUs, true);
    }
    // Slow motion behind the panel until the player leaves; the next scene's set-up restores 1.
    setSlowMotion();
    co_await engine::WaitForSecondsRealtime{2};
}

void ZLT_GameController::UpdateLevel() {
    SaveData& save = *SaveData::Instance;
    // Only winning the furthest level reached moves progress: with save.Level at 5, winning level
    // 5 makes it 6, while replaying level 2 changes nothing and writes no save. kMaxLevel is the
    // ceiling.
    if (currentLevel == save.Level && save.Level < SaveData::kMaxLevel) {
        save.Level += 1;
        ZLT_SaveLoad::SaveProgress();
    }
}

void ZLT_GameController::Disable_GameComplete_Data() {
    DisableAudio();
    Disable_Player_Sound();
    SetControls(false);
    GameManager::Instance().gameComplete = true;
    startCoroutine(Disable_Bike());
}

void ZLT_GameController::RewardGiven() {
    // Doubled in 64 bits so a large coinsReward cannot overflow. A reward of 500 pays 1000 here,
    // on top of any 500 OnLevelCheck already paid.
    const int64_t reward = 2 * int64_t{level().coinsReward};
    setText(Game_Elements.rewardEarnedText, "You got the Reward of " + std::to_string(reward) + " Coins");
    SaveData& save = *SaveData::Instance;
    save.Coins = SaveData::CoinsAfter(save.Coins, reward);
    ZLT_SaveLoad::SaveProgress();
    setActive(Game_Elements.rewardedPanel, true);
    setText(Game_Elements.totalCoins, std::to_string(save.Coins));
    setText(Game_Elements.finalCompleteTotalCoins, std::to_string(save.Coins));
}

}  // namespace game
