#pragma once
// Plays a clip and any number of one-shots on top. Playback follows the engine clock (unscaled
// frame time times pitch; nothing advances while AudioListener::pause is set), so whether a
// source is playing is the same with a sound device or without one.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"

namespace engine {

class AudioSource : public Behaviour {
public:
    ENGINE_TYPE(AudioSource)

    std::shared_ptr<AudioClip> clip;
    float volume = 1.0f;  // [0, 1]
    float pitch = 1.0f;   // playback speed factor; values <= 0 hold the sound where it is
    bool loop = false;
    bool playOnAwake = true;  // starts the clip whenever the source becomes active and enabled
    int priority = 128;       // 0 most important .. 256 least; decides who sounds when voices run out
    bool mute = false;
    // 0 plays flat (music, interface), 1 places the sound at this object as heard from the
    // listener; between, the sound sits that fraction of the way from the listener to here.
    float spatialBlend = 0;      // [0, 1]
    float minDistance = 1.0f;    // (m) full volume up to here, then it falls off with distance
    float maxDistance = 500.0f;  // (m) no quieter beyond this

    template <class V> void reflect(V& v) {
        v.field("clip", clip);
        v.field("volume", volume);
        v.field("pitch", pitch);
        v.field("loop", loop);
        v.field("playOnAwake", playOnAwake);
        v.field("priority", priority);
        v.field("mute", mute);
        v.field("spatialBlend", spatialBlend);
        v.field("minDistance", minDistance);
        v.field("maxDistance", maxDistance);
        v.method("Play", &AudioSource::play);
        v.method("Stop", &AudioSource::stop);
        v.property("isPlaying", &AudioSource::isPlaying);
    }

    AudioSource();
    ~AudioSource() override;

    // Restarts the clip from the beginning (one-shots already sounding go on).
    void play();
    // Stops the clip and its one-shots.
    void stop();
    // Holds the clip and its one-shots where they are (isPlaying reads false) until unPause or play.
    void pause();
    void unPause();
    // Mixes an extra voice of `c` at the source's volume times `volumeScale` and its pitch.
    void playOneShot(std::shared_ptr<AudioClip> c, float volumeScale = 1.0f);
    // True while the clip or any of its one-shots sounds (even while globally paused).
    bool isPlaying() const;
    double time() const;  // (s) position in the clip; 0 when not playing

    void onEnable() override;
    void onDisable() override;

    // --- for the audio system ---
    struct Voice {
        uint64_t id = 0;  // unique per start, so a back end can tell a restart from a running voice
        std::shared_ptr<AudioClip> clip;
        double position = 0;  // (s) into the clip
        float volumeScale = 1;
        bool loop = false;
    };
    static const std::vector<AudioSource*>& all();
    // Moves every voice on by `seconds` of real time; voices that reached their end are dropped.
    void advance(double seconds);
    const std::optional<Voice>& mainVoice() const { return main_; }
    const std::vector<Voice>& oneShots() const { return oneShots_; }
    bool paused() const { return paused_; }

private:
    bool canPlay(const char* what) const;
    std::optional<Voice> main_;
    std::vector<Voice> oneShots_;
    bool paused_ = false;
};

}  // namespace engine
