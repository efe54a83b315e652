#pragma once
// Plays a clip on its object's audio source after a delay, once or again and again. With
// playOnAwake the clip plays at start instead (and only then, unless loopCheck repeats it). A
// one-off removes this component once it has played.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"

namespace engine {
class AudioSource;
}

namespace engine {
class AuthoringReport;
}

namespace game {

class SoundPlayTime : public engine::Behaviour {
public:
    ENGINE_TYPE(SoundPlayTime)

    bool playOnAwake = false;  // play at start rather than after waitTime
    bool loopCheck = false;    // repeat every loopWaitTime
    float waitTime = 1;        // (s, scaled) from start to the delayed play
    float loopWaitTime = 0;    // (s, scaled) between repeats
    std::shared_ptr<engine::AudioClip> sound01;

    // ---- run time ----
    float timer = 0;     // (s, scaled) since start
    float loopTime = 0;  // (s, scaled) left until a repeat may play
    bool flag = false;   // never set: the delayed play is not held back by anything else
    engine::Ref<engine::AudioSource> audioSource;

    // Frame times summed in floats land a hair beside the authored seconds (250 steps of 0.02 s
    // leave 5 s minus a few millionths); without this slack every repeat would slip a frame.
    static constexpr float kTimeSlack = 1e-4f;  // (s)

    // Content checks: what the loader cannot tell from the fields alone.
    void checkAuthoring(engine::AuthoringReport& report) const;
    void start() override;
    void update() override;

    template <class V> void reflect(V& v) {
        v.field("playOnAwake", playOnAwake);
        v.field("loopCheck", loopCheck);
        v.field("waitTime", waitTime);
        v.field("loopWaitTime", loopWaitTime);
        v.field("sound01", sound01);
        v.field("timer", timer);
        v.field("loopTime", loopTime);
    }

private:
    void play();
};

}  // namespace game
