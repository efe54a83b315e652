#pragma once
// The audio part of the frame. At the start of each frame every source moves on by the real frame
// time (unless AudioListener::pause is set); at the end of the frame the back end is told which
// voices sound, the most important first when there are more than it can play.
#include <memory>

#include "engine/core/App.h"

namespace engine {

class AudioBackend;

class AudioSystem : public System {
public:
    enum class Output { Auto, Silent };  // Auto: OpenAL when a device opens, else silent

    explicit AudioSystem(Output output = Output::Auto);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;

    const char* backendName() const;  // "openal" or "silent"

    void sampleInput() override;  // pass 1: advance the clock of every voice
    void endOfFrame() override;   // pass 8: hand the audible voices to the back end

private:
    std::unique_ptr<AudioBackend> backend_;
};

}  // namespace engine
