#pragma once
// What every front-end controller does the same way: the start-up every scene shares, the volume
// of a named sound object, and a guard that lets a scene start only one scene change.
#include <string_view>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "game/state/Scenes.h"

namespace engine {
class AudioSource;
}

namespace game::frontend {

// Time scale 1, audio un-paused, and the save loaded into the game state unless this run did so.
void BeginScene();
// A fresh SaveData, LoadProgress, Initialized: the first scene of a run does it, whichever it is.
void InitializeGame();

// The audio source on the scene object of that name ("Sound-SFX", "ButtonPress-SFX"), or null
// with an error naming the object: each front-end scene is authored with both.
engine::AudioSource* FindSource(std::string_view objectName);
void SetVolume(engine::AudioSource* source, float volume);

inline void SetActive(const engine::Ref<engine::SceneObject>& target, bool on) {
    if (engine::SceneObject* o = target.get()) o->setActive(on);
}

// Once a scene change has been asked for, every later request of the same scene is ignored: a
// second tap in the same frame, a back key during a loading screen. A request the runtime refused
// (a scene that is not registered) leaves the guard open so the player is not stuck.
class SceneChange {
public:
    // A synchronous change at the end of this frame.
    bool Load(std::string_view sceneName);
    bool Load(Scenes scene) { return Load(ToString(scene)); }
    // Claims the guard for a change that a timed sequence makes later (loading screen holds).
    bool Claim(std::string_view what);
    void Release() { started_ = false; }
    bool started() const { return started_; }

private:
    bool started_ = false;
};

}  // namespace game::frontend
