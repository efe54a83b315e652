/*
 * Mixes a bike's sound from three audio sources: the authored one plays the idle loop and the
 * one-shot sounds, and two added layers play the high-rpm loop and the skid. Start finds the bike
 * and the source and builds the layers; without either, update does nothing. Each update first
 * follows the authored source's on/off state, then sets pitch and volume from the engine speed,
 * and then handles the restart key, gear changes and skids. Starting the engine plays a start-up
 * sound and brings in both loops one second later.
 */
#include "game/bike/BikeAudio.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "game/bike/SkidRules.h"

namespace game {

using engine::AudioSource;

float BikeAudio::rpmRatio(float engineRpm, float maxEngineRpm) {
    // Written as a negated test so that a NaN maximum is caught along with zero and negative ones.
    if (!(maxEngineRpm > 0)) return 0;
    const float r = std::abs(engineRpm / maxEngineRpm);
    // Must come before std::min, which would hand a NaN straight back. An infinite ratio becomes
    // the cap and a NaN becomes 0, so pitch and volume always get a finite number.
    if (!std::isfinite(r)) return std::isinf(r) ? kMaxRpmRatio : 0.0f;
    return std::min(r, kMaxRpmRatio);
}

// Needs engineSource to be set, as it copies the authored settings from it. They are copied once,
// so later changes to the authored source's distances or mute do not reach the layers.
AudioSource& BikeAudio::addLayer(std::shared_ptr<engine::AudioClip> clip, bool loop, float pitch, float volume) {
    AudioSource& s = object().addComponent<AudioSource>();
    s.playOnAwake = false;
    s.loop = loop;
    s.clip = std::move(clip);
    s.pitch = pitch;
    s.volume = volume;
    // Heard from where the authored source is heard, with its priority.
    const AudioSource& authored = *engineSource;
    s.spatialBlend = authored.spatialBlend;
    s.minDistance = authored.minDistance;
    s.maxDistance = authored.maxDistance;
    s.priority = authored.priority;
    s.mute = authored.mute;
    return s;
}

void BikeAudio::start() {
    // Taken before the layers are added, so a bike with no authored source is found out.
    engineSource = getComponent<AudioSource>();
    linkToBike = getComponent<BikeController>();
    if (!engineSource || !linkToBike) {
        engine::log::warning("BikeAudio on {} needs a BikeController and an audio source: the bike rides silent",
                             object().path());
        return;
    }
    const struct {
        const char* field;
        const std::shared_ptr<engine::AudioClip>& clip;
    } clips[] = {{"engineStartSound", engineStartSound},
                 {"gearingSound", gearingSound},
                 {"IdleRPM", IdleRPM},
                 {"highRPM", highRPM},
                 {"skid", skid}};
    for (const auto& c : clips)
        if (!c.clip)
            engine::log::warning("BikeAudio on {}: no clip for {}; that sound is left out", object().path(), c.field);

    // Kept aside because mixLayers overwrites the source's volume on each audible update; scaling
    // that value again would make it fade away.
    baseVolume_ = std::clamp(engineSource->volume, 0.0f, 1.0f);
    // Starts silent at pitch 0; mixLayers gives it real values before the loop is first heard.
    highRPMAudio = &addLayer(highRPM, true, 0.0f, 0.0f);
    skidSound = &addLayer(skid, false, 1.0f, baseVolume_);
    soundOn_ = !engineSource->isActiveAndEnabled();  // so the first look sets everything up
    followSoundSwitch();
    // Keeps the gear the bike starts in from being heard as a shift.
    lastGear = linkToBike->CurrentGear;
}

// Acts only on a change. In start, an active source meets soundOn_ = false, so the layers are
// enabled and the engine started; the following updates return early until the source is switched.
void BikeAudio::followSoundSwitch() {
    const bool on = engineSource->isActiveAndEnabled();
    if (on == soundOn_) return;
    soundOn_ = on;
    for (AudioSource* s : {highRPMAudio.get(), skidSound.get()})
        if (s) s->setEnabled(on);
    if (on) {
        startEngine();
    } else {
        // Forgetting the skids lets a slide still going on when sound returns play again, and
        // stopping the pending idle keeps it from starting after the switch-off.
        isSkidingFront = isSkidingRear = false;
        stopCoroutine(pendingIdle_);
    }
}

void BikeAudio::playOnce(const std::shared_ptr<engine::AudioClip>& clip) {
    if (clip) engineSource->playOneShot(clip);
}

void BikeAudio::startEngine() {
    playOnce(engineStartSound);
    // A newer start owns the idle: an older pending one would cut into its start-up sound.
    stopCoroutine(pendingIdle_);
    pendingIdle_ = startCoroutine(playEngineWorkSound());
}

engine::Sequence BikeAudio::playEngineWorkSound() {
    co_await engine::WaitForSeconds{1.0f};
    // Both sources are looked up after the wait, since either may have gone or been switched off
    // in that second.
    AudioSource* idle = engineSource.get();
    AudioSource* high = highRPMAudio.get();
    if (!idle || !idle->isActiveAndEnabled()) co_return;  // switched off meanwhile; the next start plays it
    idle->clip = IdleRPM;
    idle->play();
    // Both loops start together and keep running; from then on only their pitch and volume change.
    if (high && high->isActiveAndEnabled()) high->play();
}

// Crossfades idle into high rpm. At a ratio of 0.25 the idle has pitch 1.25 and 75% of the base
// volume, the high layer pitch 0.25 and 25%. From a ratio of 1 upwards the idle is silent and the
// high layer stays at the base volume, while both pitches go on rising up to the ratio's cap.
void BikeAudio::mixLayers() {
    const BikeController& bike = *linkToBike;
    const float rho = rpmRatio(bike.EngineRPM, bike.MaxEngineRPM);
    engineSource->pitch = rho + 1.0f;
    engineSource->volume = baseVolume_ * std::max(0.0f, 1.0f - rho);
    if (AudioSource* high = highRPMAudio.get()) {
        high->pitch = rho;
        high->volume = baseVolume_ * std::min(1.0f, rho);
    }
}

void BikeAudio::skidRules() {
    const BikeController& bike = *linkToBike;
    AudioSource* player = skidSound.get();
    engine::WheelCollider* rear = bike.coll_rearWheel.get();
    engine::WheelCollider* front = bike.coll_frontWheel.get();
    if (!player || !rear || !front) return;
    const bool moving = skidRules::fastEnough(bike.bikeSpeed);

    const bool sliding = skidRules::rearSliding(*rear);
    // Plays only at the onset, since calling play on every sliding frame would restart the clip.
    // Ground contact is asked for just here, so a short hop during a slide does not end the sound.
    if (sliding && !isSkidingRear && moving && rear->isGrounded()) {
        player->play();
        isSkidingRear = true;
    } else if ((!sliding && isSkidingRear) || !moving) {
        player->stop();
        isSkidingRear = false;
    }

    const bool braking = skidRules::frontBraking(*front, bike.frontBrakePower);
    if (braking && !isSkidingFront && moving && front->isGrounded()) {
        player->play();
        isSkidingFront = true;
    } else if ((!braking && isSkidingFront) || !moving) {
        player->stop();
        isSkidingFront = false;
    }
}

void BikeAudio::update() {
    if (!engineSource || !linkToBike) return;
    // Comes first, so that the rest of the frame works with the current on/off state.
    followSoundSwitch();
    BikeController& bike = *linkToBike;
    if (!soundOn_) {
        lastGear = bike.CurrentGear;  // a shift made in silence is not heard later
        return;
    }
    mixLayers();
    // Once per press: a held key would restart the engine on every frame.
    if (engine::Input::getKeyDown("R")) {
        // Silences the running idle so that the start-up sound is heard alone from this source;
        // the idle returns a second later.
        engineSource->stop();
        engineSource->pitch = 1.0f;
        startEngine();
    }
    // Any difference counts, up or down, and a jump over several gears within one frame is heard
    // as one shift.
    if (bike.CurrentGear != lastGear) {
        playOnce(gearingSound);
        lastGear = bike.CurrentGear;
    }
    skidRules();
}

}  // namespace game
