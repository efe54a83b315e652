#pragma once
namespace engine {
// Registers AudioSource and AudioListener, the "AudioListener" global (pause, volume) and the
// loader of WAV clips ("asset:sounds/skid.wav"); app/ calls it once at start-up.
void registerAudioComponents();
}  // namespace engine
