#pragma once
// The one device-class rule: a device with at most 2048 MB of system memory is low-end. It picks
// the gameplay and loading time scales, the slow-motion stunt's timing, a prop's flight speed, the
// quality level and far clip, and the live ad units. Read it at each use, never cache it: tests
// and scenarios change the reported memory between runs.
#include "engine/core/Device.h"

namespace game {

inline constexpr int kLowEndMemoryMB = 2048;  // (MB) at or below: a low-end device

inline bool isLowEndMemory(int memoryMB) { return memoryMB <= kLowEndMemoryMB; }
inline bool isLowEndDevice() { return isLowEndMemory(engine::Device::systemMemoryMB()); }

}  // namespace game
