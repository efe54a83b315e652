#include "game/level_objects/SoundPlayTime.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace game {

void SoundPlayTime::start() {
    loopTime = loopWaitTime;
    audioSource = getComponent<engine::AudioSource>();
    engine::AudioSource* source = audioSource.get();
    if (!source) {
        // The content check refuses this; a prop built at run time without its source stays silent.
        engine::log::warning("SoundPlayTime on {} has no AudioSource on its object", object().path());
        setEnabled(false);
        return;
    }
    source->playOnAwake = playOnAwake;
    if (!source->playOnAwake) {
        loopTime = 0;
        return;
    }
    play();
}

void SoundPlayTime::update() {
    loopTime -= engine::Time::deltaTime;
    timer += engine::Time::deltaTime;
    if (timer >= waitTime - kTimeSlack && !flag && loopTime <= kTimeSlack) {
        play();
        flag = false;
        loopTime = loopWaitTime;
    }
}

void SoundPlayTime::play() {
    engine::AudioSource* source = audioSource.get();
    if (source) {
        source->clip = sound01;
        source->play();
    }
    if (!loopCheck) {
        setEnabled(false);  // no update of this component runs again before it goes
        object().scene()->destroy(*this);
    }
}

}  // namespace game
