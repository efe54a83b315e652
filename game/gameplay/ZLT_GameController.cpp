// Creation, level set-up, the first frame and the start of the run.
#include "game/gameplay/ZLT_GameController.h"

#include "engine/audio/AudioListener.h"
#include "engine/core/App.h"
#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ScreenFader.h"
#include "game/SceneNames.h"
#include "game/ads/MyAdsManager.h"
#include "game/bike/BikeController.h"
#include "game/gameplay/PanelSwitch.h"
#include "game/records/RideRecorder.h"
#include "game/services/AnalyticsEvents.h"
#include "game/state/ControlChoice.h"
#include "game/state/GameManager.h"
#include "game/state/SaveData.h"
#include "game/state/ZLT_SaveLoad.h"

namespace game {

using engine::SceneObject;

// Level numbers count from 1, so level 3 is read from Levels[2]. A currentLevel of 0 wraps to a
// huge index in the cast, which is why the number itself is tested as well as the index.
Level_Data& ZLT_GameController::level() {
    const size_t index = static_cast<size_t>(currentLevel - 1);
    if (currentLevel >= 1 && index < Levels.size()) return Levels[index];
    // Authoring promises a record per level; an empty one keeps a bad level number from crashing.
    static Level_Data none;
    // The fallback record is shared by all failing calls, so it is emptied each time; otherwise a
    // value written through one returned reference would show up in the next.
    none = Level_Data{};
    engine::log::error("Level {} has no record in Levels ({} records)", currentLevel, Levels.size());
    return none;
}

// ---- creation ------------------------------------------------------------------------------

void ZLT_GameController::awake() {
    _gameController = this;
    Init();
    // With gameComplete set, runIsLive() is false, so the back key cannot open the pause menu
    // until StartGame clears the flag.
    GameManager::Instance().gameComplete = true;
    Update_Type(engine::tween::UpdateMode::Normal);
}

// The order matters. The save data must exist before SpawnPlayer reads its volume, and the level
// number must be copied before anything calls level(). The bike is spawned only after the other
// levels' roots have been handed over for destruction.
void ZLT_GameController::Init() {
    if (!GameManager::Instance().Initialized) InitializeGame();
    InitializeAudio("FX_AudioSource");
    // InitializeAudio returns nothing, so the object it made is found again by name; both strings
    // have to stay the same.
    FX_AudioSource = object().scene()->find("FX_AudioSource");
    SpecifyCurrentLevel();
    InitializeLevel();
    ActivateLevel();
    SpawnPlayer();
    LevelSpecificDecisions();
    startCoroutine(startCutscene());
}

// Runs once per process rather than once per scene load, because the Initialized flag sits in the
// GameManager singleton. A retried level therefore keeps the progress already in memory.
void ZLT_GameController::InitializeGame() {
    SaveData::Instance = std::make_unique<SaveData>();
    ZLT_SaveLoad::LoadProgress();
    GameManager::Instance().Initialized = true;
}

void ZLT_GameController::InitializeAudio(const std::string& name) {
    engine::Scene& scene = *object().scene();
    AudioSource_Parent = scene.find(names::kSfxController);
    // Without a parent object in the scene the new source is still created, just left unparented
    // and unplaced.
    SceneObject* parent = AudioSource_Parent.get();
    SceneObject& fx = scene.createObject(name);
    if (parent) {
        fx.transform().setPositionAndRotation(parent->transform().position(), parent->transform().rotation());
        fx.transform().setParent(&parent->transform());
    }
    auto& source = fx.addComponent<engine::AudioSource>();
    source.priority = 128;
}

void ZLT_GameController::SpecifyCurrentLevel() { currentLevel = GameManager::Instance().CurrentLevel; }

void ZLT_GameController::InitializeLevel() {
    // A pause sets the static time scale to 0, so a level entered from the pause menu must put it
    // back before its timed waits can advance.
    engine::Time::timeScale = 1;
    Game_Dialogues& ui = Game_Elements;
    setActive(ui.LevelComplete, false);
    setActive(ui.FinalComplete, false);
    setActive(ui.LevelFailed, false);
    setActive(ui.GameExit, false);
    setActive(ui.LoadingScreen, false);
    setActive(ui.PauseMenu, false);
    setActive(ui.HelpScreen, false);

    Level_Data& L = level();
    if (!L.Objectives.empty()) {
        for (size_t i = 0; i < L.Objectives.size(); ++i) {
            // Finish points are switched off here, ahead of the ActivateFinishPoint call in
            // LevelSpecificDecisions. A missing instruction is only logged and does not stop the
            // level.
            setActive(L.Objectives[i].FinishPoint, false);
            if (L.Objectives[i].Instruction.empty())
                engine::log::warning("Please write insctruction for Level->{} Objective->{} in the inspector !",
                                     GameManager::Instance().CurrentLevel, i + 1);
        }
    } else {
        engine::log::error("No Objectives have been defined in the inspector !");
    }
    for (ItemSpawner& item : L.Items) SetItemPosition(item.Item.get(), item.SpawnPoint.get());
}

void ZLT_GameController::SetItemPosition(SceneObject* item, SceneObject* spawnPoint) {
    // With either end missing the item stays where the scene placed it.
    if (!item || !spawnPoint) return;
    item->transform().setPosition(spawnPoint->transform().position());
    item->transform().setRotation(spawnPoint->transform().rotation());
}

void ZLT_GameController::ActivateLevel() {
    // Keeps one root and destroys the others: with currentLevel 2 and six records, index 1 is
    // activated while 0 and 2 to 5 go. A record whose root was left unbuilt resolves to null and
    // is skipped.
    for (size_t i = 0; i < Levels.size(); ++i) {
        SceneObject* root = Levels[i].LevelObject.get();
        if (!root) continue;
        if (static_cast<int>(i) + 1 == currentLevel) root->setActive(true);
        else root->scene()->destroy(*root);
    }
    Level_Data& L = level();
    GameManager::Instance().Objectives = static_cast<int>(L.Objectives.size());
    // Minutes and seconds are folded into one figure, so 2 min 30 s gives 150. It is set for
    // untimed levels too, where LevelSpecificDecisions does not start the countdown.
    LevelTime = static_cast<float>(L.Seconds + L.Minutes * 60);
}

void ZLT_GameController::SpawnPlayer() {
    Level_Data& L = level();
    SceneObject* spawn = L.playerSpawnPoint.get();
    // A level without a spawn point puts the bike at the world origin, unrotated. resetPosition is
    // then empty as well, and Reset_Timed leaves the bike's placement alone.
    const engine::Vec3 position = spawn ? spawn->transform().position() : engine::Vec3(0.0f);
    const engine::Quat rotation = spawn ? spawn->transform().rotation() : engine::Quat(1, 0, 0, 0);
    resetPosition = L.playerSpawnPoint;

    const int index = GameManager::Instance().CurrentPlayer;
    engine::log::info("Player Selected {}", index);
    // Bikes count from 0, unlike levels. The sign is tested before the cast, and a bad index
    // returns with player unset, the camera not switched on and the scene dressing untouched.
    if (index < 0 || static_cast<size_t>(index) >= allPlayers.size()) {
        engine::log::error("No bike template at index {} of allPlayers ({} templates)", index, allPlayers.size());
        return;
    }
    SceneObject* bike = allPlayers[static_cast<size_t>(index)].instantiate(position, rotation);
    if (!bike) return;
    player = bike;
    bike->name = names::kRigidBike;

    // player must already be assigned, since this helper and bikeAudioSources both look the bike
    // up through it. The bike stays frozen and its sources disabled until StartGame reverses both.
    setBikeKinematic(true);
    std::vector<engine::AudioSource*> sources;
    bikeAudioSources(sources);
    for (engine::AudioSource* s : sources) {
        s->setEnabled(false);
        s->volume = SaveData::Instance->volume;
    }
    // The camera gets its target and the bike's own distance and height before it is activated. A
    // bike with no BikeController leaves the camera's authored values in place.
    if (camSwitcher* cam = bikeCamera.get()) {
        cam->cameraTarget = bike;
        if (auto* controller = bike->getComponent<BikeController>()) {
            cam->dist = controller->distanceCamera;
            cam->height = controller->heightCamera;
        }
        cam->object().setActive(true);
    }
    setActive(gameSceneario, true);
}

// Leaves the list as passed when there is no bike, so callers can loop over it without a check.
void ZLT_GameController::bikeAudioSources(std::vector<engine::AudioSource*>& out) const {
    if (SceneObject* bike = player.get()) bike->getComponents<engine::AudioSource>(out);
}

void ZLT_GameController::setBikeKinematic(bool kinematic) {
    SceneObject* bike = player.get();
    if (auto* body = bike ? bike->getComponent<engine::RigidBody>() : nullptr) body->setIsKinematic(kinematic);
}

void ZLT_GameController::LevelSpecificDecisions() {
    Level_Data& L = level();
    // Called once at set-up, then by each checkpoint passed.
    if (!GameManager::Instance().gameComplete) rumble.checkpoint();
    // An empty objective list has no finish point to activate; InitializeLevel has already logged
    // the error.
    if (!L.Objectives.empty()) ActivateFinishPoint();
    // Copied again on each call, but the value comes from the level record, so passing a
    // checkpoint does not change whether the level is timed.
    isTimerEnabled = L.isTimeBased;
    setActive(Game_Elements.Timer, isTimerEnabled);
    // Every checkpoint calls this again; a second repeating call would make the clock run fast.
    if (isTimerEnabled && !isInvoking("GameTimer"))
        invokeRepeating(
            "GameTimer", [this] { GameTimer(); }, 0, 1);
}

engine::Sequence ZLT_GameController::startCutscene() {
    Level_Data& L = level();
    if (!L.isCutScene) co_return;
    // The cutscene object appears 0.8 s after set-up; StartGame is what switches it off.
    co_await engine::WaitForSeconds{0.8f};
    setActive(level().cutScene, true);
}

// ---- enabling and the first frame ----------------------------------------------------------

void ZLT_GameController::onEnable() {
    // Found before SetVolume, which reaches the music source through this reference. Both volume
    // calls read SaveData::Instance, so Init must have run by now.
    soundFX = object().scene()->find(names::kSoundSfx);
    SetVolume();
    SetEndSceneCelebration();
}

void ZLT_GameController::start() {
    GameManager::Instance().GameStatus.clear();
    engine::Time::timeScale = 1;
    // The listener's pause flag is static and a pause leaves it true; without this a level
    // reloaded from the pause menu would stay silent.
    engine::AudioListener::pause = false;
    if (auto* fader = object().scene()->findObjectOfType<engine::ScreenFader>()) fader->fadeOut(1);
    // ChangeControl also stores and saves the value it is given, so whatever ValidControlChoice
    // returns replaces the saved choice.
    ChangeControl(ValidControlChoice(SaveData::Instance->controlSelect));
    if (MyAdsManager* ads = MyAdsManager::Instance()) ads->showBanenr();
    // Level 3 sends "gameplay_3_started".
    const std::string started = "gameplay_" + std::to_string(currentLevel) + "_started";
    AnalyticsEvents::Event(started, started, "started");
}

void ZLT_GameController::update() {
    followFocus();
    if (engine::Input::backKeyDown()) BackKey();
    // The kinematic test keeps the rumble idle while the bike is frozen: before the start, during
    // a put-back and after StopBike.
    if (SceneObject* bike = player.get())
        if (auto* body = bike->getComponent<engine::RigidBody>(); body && !body->isKinematic())
            rumble.update(bike->getComponent<BikeController>(), body->velocity());
    SceneObject* black = blackImage.get();
    // Compared first so that setActive is called only when the network state has changed, not
    // every frame.
    if (black && black->activeSelf() != engine::Device::online()) black->setActive(engine::Device::online());
}

void ZLT_GameController::SetVolume() {
    if (SceneObject* music = soundFX.get())
        if (auto* source = music->getComponent<engine::AudioSource>()) source->volume = SaveData::Instance->volume;
    // Button presses follow their own saved setting, not the music volume.
    if (engine::AudioSource* pressing = SFX_Elements.Pressing.get()) pressing->volume = SaveData::Instance->buttonPress;
}

void ZLT_GameController::SetEndSceneCelebration() {
    const float volume = SaveData::Instance->volume;
    for (auto& s : dance)
        if (s) s->volume = volume;
    for (auto& s : celebrations)
        if (s) s->volume = volume;
    // The generated effect source follows the same volume as the celebration sounds; until
    // InitializeAudio has made it, this step does nothing.
    if (SceneObject* fx = FX_AudioSource.get())
        if (auto* source = fx->getComponent<engine::AudioSource>()) source->volume = volume;
}

void ZLT_GameController::Update_Type(engine::tween::UpdateMode updateType) {
    engine::tween::setDefaultUpdateMode(updateType);
}

// ---- the run ---------------------------------------------------------------------------------

void ZLT_GameController::StartGame() {
    // Undoes what SpawnPlayer and awake held back: the body is released, the bike's sources are
    // enabled, and clearing gameComplete makes the run count as live for pausing and focus loss.
    setActive(level().cutScene, false);
    setActive(Game_Elements.gameInControl, true);
    setBikeKinematic(false);
    if (SceneObject* bike = player.get())
        if (auto* controller = bike->getComponent<BikeController>()) controller->bikeSpeed = 0;
    std::vector<engine::AudioSource*> sources;
    bikeAudioSources(sources);
    for (engine::AudioSource* s : sources) s->setEnabled(true);
    GameManager::Instance().gameComplete = false;
    // The recorder is optional; without that component on this object the run starts unrecorded.
    if (auto* recorder = getComponent<RideRecorder>()) recorder->runStarted();
}

void ZLT_GameController::DeActivePlayer(bool value) { setActive(player, value); }

}  // namespace game
