// Operations the scene's buttons, the settings panel and the level objects call while a level runs
// or after it ended: pause, navigation, steering mode, on-screen controls, putting the bike back.
#include "engine/audio/AudioListener.h"
#include "engine/core/App.h"
#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/RigidBody.h"
#include "game/DeviceClass.h"
#include "game/ads/MyAdsManager.h"
#include "game/bike/BikeController.h"
#include "game/bike/keyboardControls.h"
#include "game/gameplay/PanelSwitch.h"
#include "game/gameplay/StorePage.h"
#include "game/gameplay/ZLT_GameController.h"
#include "game/level_objects/positionReset.h"
#include "game/rider/bikeStunts.h"
#include "game/state/GameManager.h"
#include "game/state/SaveData.h"
#include "game/state/ZLT_SaveLoad.h"

namespace game {

// ---- pause -----------------------------------------------------------------------------------

void ZLT_GameController::PauseGame() {
    Update_Type(engine::tween::UpdateMode::Normal);
    if (MyAdsManager* ads = MyAdsManager::Instance())
        ads->ShowInterstitialAds(ads->adPriority, PlaceholderName::Gameplay);
    pauseWithoutAd();
}

void ZLT_GameController::pauseWithoutAd() {
    if (engine::Time::timeScale > 0) pausedTimeScale = engine::Time::timeScale;
    engine::Time::timeScale = 0;
    engine::AudioListener::pause = true;
    paused = true;
    setActive(playerControls, false);
    GameManager::Instance().gameComplete = true;
}

void ZLT_GameController::ResumeGame() {
    paused = false;
    engine::Time::timeScale = pausedTimeScale.value_or(isLowEndDevice() ? 2.0f : 1.0f);
    pausedTimeScale.reset();
    engine::AudioListener::pause = false;
    setActive(playerControls, true);
    GameManager::Instance().gameComplete = false;
}

void ZLT_GameController::SetTimeScale(float value) { engine::Time::timeScale = value; }

// ---- the back key and focus ------------------------------------------------------------------
// The phone's back key (Escape, a gamepad's Start) closes the panel on top, else pauses a run,
// like the on-screen buttons for the same panels do. Losing focus pauses a run too, with no
// interstitial: nobody is looking. Outside a run (before the start tap, behind the result panels)
// the clocks are held until focus comes back, so a timed level loses nothing.

bool ZLT_GameController::runIsLive() const {
    return !GameManager::Instance().gameComplete && !isActive(Game_Elements.PauseMenu);
}

void ZLT_GameController::BackKey() {
    if (isActive(Game_Elements.HelpScreen)) {
        setActive(Game_Elements.HelpScreen, false);
    } else if (isActive(Game_Elements.GameExit)) {
        setActive(Game_Elements.GameExit, false);
    } else if (isActive(Game_Elements.PauseMenu)) {
        setActive(Game_Elements.PauseMenu, false);
        ResumeGame();
    } else if (runIsLive()) {
        setActive(Game_Elements.PauseMenu, true);
        PauseGame();
    }
}

void ZLT_GameController::followFocus() {
    if (focusChangesSeen == engine::Device::focusChanges()) return;
    focusChangesSeen = engine::Device::focusChanges();
    if (!engine::Device::hasFocus()) {
        if (runIsLive()) {
            setActive(Game_Elements.PauseMenu, true);
            pauseWithoutAd();
        } else if (!heldTimeScale && engine::Time::timeScale > 0) {
            heldTimeScale = engine::Time::timeScale;
            engine::Time::timeScale = 0;
            engine::AudioListener::pause = true;
        }
    } else if (heldTimeScale) {
        engine::Time::timeScale = *heldTimeScale;
        engine::AudioListener::pause = false;
        heldTimeScale.reset();
    }
}

// ---- navigation ------------------------------------------------------------------------------

void ZLT_GameController::RetryLevel() {
    setActive(Game_Elements.LoadingScreen, true);
    engine::App::current().loadScene(engine::App::current().scene().buildIndex());
}

void ZLT_GameController::NextLevel() {
    if (currentLevel == PlayableLevels) return;
    GameManager::Instance().CurrentLevel += 1;
    setActive(Game_Elements.LoadingScreen, true);
    LoadSceme();
}

void ZLT_GameController::MainMenu() {
    setActive(Game_Elements.LoadingScreen, true);
    LoadScene(PreviousScene);
}

void ZLT_GameController::LoadSceme() { LoadScene(NextScene); }

void ZLT_GameController::RateUs() {
    SaveData::Instance->rateUs = 1;
    ZLT_SaveLoad::SaveProgress();
    engine::Device::openURL(StorePageUrl());
}

void ZLT_GameController::HideBanner() {
    if (MyAdsManager* ads = MyAdsManager::Instance()) startCoroutine(ads->hideBanner());
}

void ZLT_GameController::watchVideoAd() {
    if (MyAdsManager* ads = MyAdsManager::Instance()) ads->ShowRewardedVideo();
}

// ---- steering and on-screen controls ---------------------------------------------------------

void ZLT_GameController::ChangeControl(int value) {
    auto* input = object().scene()->findObjectOfType<keyboardControls>();
    if (value != 0) {
        setActive(steeringButton, false);
        if (input) input->controls = control::accelaration;
    } else {
        setActive(steeringButton, true);
        if (input) input->controls = control::mobile;
    }
    SaveData::Instance->controlSelect = value;
    ZLT_SaveLoad::SaveProgress();
}

void ZLT_GameController::SetControls(bool value) {
    if (playerControls) playerControls->setActive(value);
}

void ZLT_GameController::ActiveControls(bool value) {
    SetControls(value);
    setActive(Game_Elements.gameInControl, false);
    engine::log::info("Controls active: {}", value);
}

// ---- the bike from outside -------------------------------------------------------------------

void ZLT_GameController::Reset_Player() { startCoroutine(Reset_Timed()); }

engine::Sequence ZLT_GameController::Reset_Timed() {
    setBikeKinematic(true);
    if (engine::SceneObject* bike = player.get()) {
        if (auto* controller = bike->getComponent<BikeController>()) controller->bikeSpeed = 0;
        // Before the move: a stunt still turning the bike would turn it on where it is put.
        if (auto* stunts = bike->getComponent<bikeStunts>()) stunts->EndStunts();
        if (engine::SceneObject* place = resetPosition.get()) {
            bike->transform().setPosition(place->transform().position());
            bike->transform().setRotation(place->transform().rotation());
        }
        // Clearing the latch lets the next fall start its own put-back.
        if (auto* detector = bike->getComponentInChildren<positionReset>(true)) detector->fallen = false;
    }
    setActive(Game_Elements.resetTrigger, false);
    // Scaled on purpose: a paused game keeps the bike frozen until play resumes.
    co_await engine::WaitForSeconds{1};
    setBikeKinematic(false);
    SetControls(true);
}

engine::Sequence ZLT_GameController::StopBike() {
    co_await engine::WaitForSeconds{0.3f};
    setBikeKinematic(true);
}

engine::Sequence ZLT_GameController::Disable_Bike() {
    co_await engine::WaitForSeconds{0.3f};
    setBikeKinematic(true);
}

// ---- sounds off ------------------------------------------------------------------------------

void ZLT_GameController::DisableAudio() {
    for (auto& loop : SFX_Elements.BGMusicLoops) setActive(loop, false);
}

void ZLT_GameController::Disable_Player_Sound() {
    if (engine::SceneObject* bike = player.get())
        if (auto* source = bike->getComponent<engine::AudioSource>()) source->setEnabled(false);
}

}  // namespace game
