#pragma once
// The gameplay scene's controller. It builds the level the game state names out of the one scene
// that holds every level, spawns the chosen bike frozen, runs the objective chain and the
// countdown, settles the outcome (coins, unlocking, result panels) and offers the small operations
// the scene's buttons and the level objects call (pause, retry, put the bike back, ...).
//
// Sections of the implementation:
//   ZLT_GameController.cpp          creation, set-up, first frame, StartGame, volumes
//   ZLT_GameControllerOutcome.cpp   objectives, countdown, ad gate, outcome, rewards
//   ZLT_GameControllerControls.cpp  pause, navigation, steering mode, put-back, sounds off
//   ZLT_GameControllerAuthoring.cpp what the scene must hold for each level (content checks)
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Device.h"
#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/core/SceneObject.h"
#include "engine/tween/Tween.h"
#include "game/bike/camSwitcher.h"
#include "game/gameplay/GameOver.h"
#include "game/gameplay/Game_Dialogues.h"
#include "game/gameplay/Level_Data.h"
#include "game/gameplay/RumbleFeedback.h"
#include "game/gameplay/SFX_Objects.h"
#include "game/state/GameControllerLink.h"
#include "game/state/Scenes.h"

namespace engine {
class AuthoringReport;
}

namespace game {

class ZLT_GameController : public engine::Behaviour, public GameControllerLink {
public:
    ENGINE_TYPE(ZLT_GameController)

    // ---- authored ----
    Scenes PreviousScene = Scenes::MainMenu;  // loaded by MainMenu
    Scenes NextScene = Scenes::GamePlay;      // loaded by NextLevel once the level number is raised
    Game_Dialogues Game_Elements;
    SFX_Objects SFX_Elements;
    std::vector<engine::PrefabRef> allPlayers;               // bike templates in garage order, indexed by CurrentPlayer
    int PlayableLevels = 6;                                  // completing this level shows FinalComplete
    std::vector<Level_Data> Levels;                          // level n is Levels[n - 1]
    bool ReasonBased = false;                                // the failure panel shows a reason from States
    std::vector<GameOver> States;                            // index 0: the countdown ran out
    float GameWinDelay = 0;                                  // (s, scaled) end of the run to the completion panel
    float GameLooseDelay = 0;                                // (s, scaled) end of the run to the failure panel
    std::shared_ptr<engine::AudioClip> audioClipcheckPoint;  // checkpoints play it when passed
    engine::Ref<camSwitcher> bikeCamera;                     // the chase camera handed the spawned bike
    engine::Ref<engine::SceneObject> gameSceneario;          // scene dressing, on once the bike is spawned
    engine::Ref<engine::SceneObject> playerControls;         // root of the on-screen driving controls
    engine::Ref<engine::SceneObject> steeringButton;         // hidden while tilt steering is chosen
    engine::Ref<engine::SceneObject> blackImage;             // shown exactly while a network is reachable
    std::vector<engine::Ref<engine::AudioSource>> dance;     // celebration sounds, music volume
    std::vector<engine::Ref<engine::AudioSource>> celebrations;  // likewise

    // ---- run time ----
    // The controller of the loaded gameplay scene; level objects, stunts and the ad mediator reach it here.
    static inline engine::Ref<ZLT_GameController> _gameController;

    bool TimerPaused = false;                        // the countdown is frozen
    float LevelTime = 0;                             // (s) remaining
    engine::Ref<engine::SceneObject> player;         // the spawned bike, "rigid_bike"
    engine::Ref<engine::SceneObject> resetPosition;  // put-back placement: spawn point, then the last checkpoint

    // ---- set-up (ZLT_GameController.cpp) ----
    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;

    void LevelSpecificDecisions();
    void StartGame();
    void DeActivePlayer(bool value);
    void SetVolume();
    void SetEndSceneCelebration();
    void Update_Type(engine::tween::UpdateMode updateType);

    // ---- objectives, countdown, outcome (ZLT_GameControllerOutcome.cpp) ----
    void ShowInstruction();
    void CheckAds() override;
    void OnLevelCheck(int reasonIndex);
    void Disable_GameComplete_Data();
    void RewardGiven();
    engine::Sequence loadAd();
    engine::Sequence CountingAdsTime();
    void SetTimerPaused(bool paused) override { TimerPaused = paused; }

    // ---- controls, pause, navigation (ZLT_GameControllerControls.cpp) ----
    void PauseGame();
    void ResumeGame();
    void RetryLevel();
    void NextLevel();
    void MainMenu();
    void LoadSceme();
    void SetTimeScale(float value);
    // The device's back key: closes the open panel, else pauses a run (see the .cpp).
    void BackKey();
    void ActiveControls(bool value);
    void RateUs();
    void HideBanner();
    void watchVideoAd();
    void ChangeControl(int value);
    void SetControls(bool value);
    void Reset_Player();
    engine::Sequence StopBike();
    engine::Sequence Disable_Bike();
    void DisableAudio();
    void Disable_Player_Sound();

    // Read-outs for tests, scenarios and the inspector.
    int currentLevelNumber() const { return currentLevel; }
    int finishCount() const { return FinishCount; }
    int adCount() const { return adTimeCount; }
    bool outcomeGateOpened() const { return gateOpened; }
    bool isPaused() const { return paused; }
    bool timerEnabled() const { return isTimerEnabled; }
    bool timerRunning() const { return isInvoking("GameTimer"); }
    int shownMinutes() const { return minutes; }
    int shownSeconds() const { return seconds; }
    engine::SceneObject* effectAudio() const { return FX_AudioSource.get(); }

    // Content checks of the scene's levels (ZLT_GameControllerAuthoring.cpp).
    void checkAuthoring(engine::AuthoringReport& report) const;

    // "mm:ss" with at least two digits each: 754 s → "12:34", 7500 s → "125:00".
    static std::string FormatCountdown(int minutes, int seconds);

    template <class V> void reflect(V& v) {
        v.field("PreviousScene", PreviousScene);
        v.field("NextScene", NextScene);
        v.field("Game_Elements", Game_Elements);
        v.field("SFX_Elements", SFX_Elements);
        v.field("allPlayers", allPlayers);
        v.field("PlayableLevels", PlayableLevels);
        v.field("Levels", Levels);
        v.field("ReasonBased", ReasonBased);
        v.field("States", States);
        v.field("GameWinDelay", GameWinDelay);
        v.field("GameLooseDelay", GameLooseDelay);
        v.field("audioClipcheckPoint", audioClipcheckPoint);
        v.field("bikeCamera", bikeCamera);
        v.field("gameSceneario", gameSceneario);
        v.field("playerControls", playerControls);
        v.field("steeringButton", steeringButton);
        v.field("blackImage", blackImage);
        v.field("dance", dance);
        v.field("celebrations", celebrations);
        v.field("TimerPaused", TimerPaused);
        v.field("LevelTime", LevelTime);
        v.field("player", player);
        v.field("resetPosition", resetPosition);
        v.property("currentLevel", &ZLT_GameController::currentLevelNumber);
        v.property("FinishCount", &ZLT_GameController::finishCount);
        v.property("isTimerEnabled", &ZLT_GameController::timerEnabled);
        v.property("adTimeCount", &ZLT_GameController::adCount);
        v.property("gateOpened", &ZLT_GameController::outcomeGateOpened);
        v.property("paused", &ZLT_GameController::isPaused);
        v.method("LevelSpecificDecisions", &ZLT_GameController::LevelSpecificDecisions);
        v.method("StartGame", &ZLT_GameController::StartGame);
        v.method("DeActivePlayer", &ZLT_GameController::DeActivePlayer);
        v.method("SetVolume", &ZLT_GameController::SetVolume);
        v.method("SetEndSceneCelebration", &ZLT_GameController::SetEndSceneCelebration);
        v.method("ShowInstruction", &ZLT_GameController::ShowInstruction);
        v.method("CheckAds", &ZLT_GameController::CheckAds);
        v.method("OnLevelCheck", &ZLT_GameController::OnLevelCheck);
        v.method("Disable_GameComplete_Data", &ZLT_GameController::Disable_GameComplete_Data);
        v.method("RewardGiven", &ZLT_GameController::RewardGiven);
        v.method("PauseGame", &ZLT_GameController::PauseGame);
        v.method("ResumeGame", &ZLT_GameController::ResumeGame);
        v.method("RetryLevel", &ZLT_GameController::RetryLevel);
        v.method("NextLevel", &ZLT_GameController::NextLevel);
        v.method("MainMenu", &ZLT_GameController::MainMenu);
        v.method("LoadSceme", &ZLT_GameController::LoadSceme);
        v.method("SetTimeScale", &ZLT_GameController::SetTimeScale);
        v.method("BackKey", &ZLT_GameController::BackKey);
        v.method("ActiveControls", &ZLT_GameController::ActiveControls);
        v.method("RateUs", &ZLT_GameController::RateUs);
        v.method("HideBanner", &ZLT_GameController::HideBanner);
        v.method("watchVideoAd", &ZLT_GameController::watchVideoAd);
        v.method("ChangeControl", &ZLT_GameController::ChangeControl);
        v.method("SetControls", &ZLT_GameController::SetControls);
        v.method("Reset_Player", &ZLT_GameController::Reset_Player);
        v.method("DisableAudio", &ZLT_GameController::DisableAudio);
        v.method("Disable_Player_Sound", &ZLT_GameController::Disable_Player_Sound);
    }

private:
    // set-up
    void Init();
    void InitializeGame();
    void InitializeAudio(const std::string& name);
    void SpecifyCurrentLevel();
    void InitializeLevel();
    void SetItemPosition(engine::SceneObject* item, engine::SceneObject* spawnPoint);
    void ActivateLevel();
    void SpawnPlayer();
    engine::Sequence startCutscene();
    Level_Data& level();  // L: the record of the level being played
    void bikeAudioSources(std::vector<engine::AudioSource*>& out) const;
    void setBikeKinematic(bool kinematic);

    void checkLevel(int index, engine::AuthoringReport& report) const;

    // objectives, countdown, outcome
    void ActivateFinishPoint();
    void GameTimer();
    void SetGameOverReason(int reasonIndex);
    void UpdateLevel();
    engine::Sequence OnLevelStatus();
    void playEffect(const std::shared_ptr<engine::AudioClip>& clip);

    engine::Sequence Reset_Timed();

    // back key and focus
    bool runIsLive() const;
    void pauseWithoutAd();
    void followFocus();
    uint64_t focusChangesSeen = engine::Device::focusChanges();
    RumbleFeedback rumble;
    std::optional<float> heldTimeScale;  // the time scale to restore when focus comes back

    int currentLevel = 1;
    int FinishCount = 0;
    bool isTimerEnabled = false;
    int minutes = 0, seconds = 0;
    engine::Ref<engine::SceneObject> AudioSource_Parent;  // "SFXController"
    engine::Ref<engine::SceneObject> FX_AudioSource;      // generated under "SFXController"
    engine::Ref<engine::SceneObject> soundFX;             // "Sound-SFX", the music source
    int adTimeCount = 0;
    bool gateOpened = false;      // the end-of-run gate ran: the outcome is settled
    bool settledLost = false;     // what the gate found: the run was lost
    bool outcomeChecked = false;  // OnLevelCheck ran: coins paid, panel on its way
    bool paused = false;      // between PauseGame and ResumeGame
    // What the pause stopped: a low-end device's double speed or a slow-motion stunt goes on after it.
    std::optional<float> pausedTimeScale;
    void setSlowMotion();
};

}  // namespace game
