#pragma once
// The audio part of the frame. At the start of each frame every source moves on by the real frame
// time (unless AudioListener::pause is set); at the end of the frame the back end is told which
// voices sound, the most important first when there are more than it can play.
//
// A device that goes away mid-game (a headset pulled out) leaves the game running silent on the
// same clock; every few seconds the system tries to open a device again, and a new one picks up
// every voice where the clock says it is.
#include <memory>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/core/App.h"

namespace engine {

class AudioSystem : public System {
public:
    enum class Output { Auto, Silent };             // Auto: OpenAL when a device opens, else silent
    static constexpr double kReopenInterval = 2.0;  // (s) real time between tries after a loss

    explicit AudioSystem(Output output = Output::Auto);
    // Tests hand in their own device: `open` is called at once and again after a loss.
    explicit AudioSystem(AudioBackendOpener open);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;

    const char* backendName() const;  // "openal", "silent", or a test back end's name

    void sampleInput() override;  // pass 1: advance the clock of every voice
    void endOfFrame() override;   // pass 8: hand the audible voices to the back end

private:
    void watchDevice();

    AudioBackendOpener open_;
    std::unique_ptr<AudioBackend> backend_;
    bool lost_ = false;   // the device went away; retrying
    double retryIn_ = 0;  // (s) until the next try
    struct Candidate {
        VoiceState state;
        int priority;
    };
    std::vector<Candidate> candidates_;  // kept between frames so a steady frame allocates nothing
    std::vector<VoiceState> audible_;
};

}  // namespace engine
