#pragma once
// The engine heard: a start-up sound, then an idle loop and a high-revving loop cross-faded and
// pitched by the engine speed, a clunk on every gear change, a skid when the rear tyre loses
// sideways grip or the front brake is in full, and an engine restart on the restart key.
//
// The authored (first) audio source on the bike plays the idle layer and the one-shots; two more
// are created at start. That first source is the bike's sound switch: the gameplay set-up keeps
// it off until the start and turns it off when the level ends, and the two created sources follow
// it. Each time it comes on, the engine starts up again.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Sequence.h"
#include "game/bike/BikeController.h"

namespace game {

class BikeAudio : public engine::Behaviour {
public:
    ENGINE_TYPE(BikeAudio)

    engine::Ref<BikeController> linkToBike;
    int lastGear = 0;

private:
    engine::Ref<engine::AudioSource> highRPMAudio;
    engine::Ref<engine::AudioSource> skidSound;

public:
    std::shared_ptr<engine::AudioClip> engineStartSound;
    std::shared_ptr<engine::AudioClip> gearingSound;
    std::shared_ptr<engine::AudioClip> IdleRPM;  // low loop, recorded at a third of MaxEngineRPM
    std::shared_ptr<engine::AudioClip> highRPM;  // high loop, recorded at MaxEngineRPM
    std::shared_ptr<engine::AudioClip> skid;
    bool isSkidingFront = false;
    bool isSkidingRear = false;

private:
    engine::Ref<engine::AudioSource> engineSource;

public:
    // Highest engine-speed ratio the layers are pitched for; beyond it (and for NaN, which
    // reads as 0) the pitch holds.
    static constexpr float kMaxRpmRatio = 2.0f;
    void start() override;
    void update() override;
    engine::Sequence playEngineWorkSound();

    // |EngineRPM / MaxEngineRPM|, kept finite and within 0 .. kMaxRpmRatio.
    static float rpmRatio(float engineRpm, float maxEngineRpm);
    engine::AudioSource* idleLayer() const { return engineSource.get(); }
    engine::AudioSource* highLayer() const { return highRPMAudio.get(); }
    engine::AudioSource* skidPlayer() const { return skidSound.get(); }
    bool soundOn() const { return soundOn_; }  // the bike's first source is on
    bool highLayerPlaying() const { return highRPMAudio && highRPMAudio->isPlaying(); }

    template <class V> void reflect(V& v) {
        v.field("engineStartSound", engineStartSound);
        v.field("gearingSound", gearingSound);
        v.field("IdleRPM", IdleRPM);
        v.field("highRPM", highRPM);
        v.field("skid", skid);
        v.field("lastGear", lastGear);
        v.field("isSkidingFront", isSkidingFront);
        v.field("isSkidingRear", isSkidingRear);
        v.property("highLayerPlaying", &BikeAudio::highLayerPlaying);
        v.property("soundOn", &BikeAudio::soundOn);
    }

private:
    engine::AudioSource& addLayer(std::shared_ptr<engine::AudioClip> clip, bool loop, float pitch, float volume);
    void followSoundSwitch();
    void startEngine();
    void mixLayers();
    void skidRules();
    void playOnce(const std::shared_ptr<engine::AudioClip>& clip);

    bool soundOn_ = false;     // the authored source was on at the last look
    float baseVolume_ = 1.0f;  // the authored source's volume (the player's setting) at start
    engine::SequenceHandle pendingIdle_;
};

}  // namespace game
