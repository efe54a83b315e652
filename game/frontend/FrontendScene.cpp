/*
 * Prepares shared state when a front-end scene starts and limits that scene to one change at a
 * time. BeginScene resets the clock and audio, then runs InitializeGame if either the Initialized
 * flag or the SaveData instance is missing. SceneChange is a latch: Load closes it before asking
 * the App for a scene and reopens it on refusal, while a direct Claim holds until Release.
 */
#include "game/frontend/FrontendScene.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/state/GameManager.h"
#include "game/state/SaveData.h"
#include "game/state/ZLT_SaveLoad.h"

namespace game::frontend {

void InitializeGame() {
    // Destroys any earlier SaveData, so raw pointers to it must not be kept across this call.
    SaveData::Instance = std::make_unique<SaveData>();
    ZLT_SaveLoad::LoadProgress();
    // Set last, so an exception while loading leaves the flag as it was.
    GameManager::Instance().Initialized = true;
}

void BeginScene() {
    engine::Time::timeScale = 1;
    engine::AudioListener::pause = false;
    if (!GameManager::Instance().Initialized || !SaveData::Instance) InitializeGame();
}

engine::AudioSource* FindSource(std::string_view objectName) {
    engine::App* app = engine::App::currentOrNull();
    engine::SceneObject* obj = app ? app->find(objectName) : nullptr;
    engine::AudioSource* source = obj ? obj->getComponent<engine::AudioSource>() : nullptr;
    if (!source) engine::log::error("The scene has no object \"{}\" with an AudioSource", objectName);
    return source;
}

void SetVolume(engine::AudioSource* source, float volume) {
    if (source) source->volume = volume;
}

bool SceneChange::Claim(std::string_view what) {
    if (started_) {
        engine::log::info("{} ignored: a scene change is already under way", what);
        return false;
    }
    started_ = true;
    return true;
}

bool SceneChange::Load(std::string_view sceneName) {
    if (!Claim(sceneName)) return false;
    engine::App* app = engine::App::currentOrNull();
    if (!app || !app->loadScene(sceneName)) {  // the App logs an unknown name
        started_ = false;
        return false;
    }
    return true;
}

}  // namespace game::frontend
