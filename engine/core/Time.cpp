/*
 * Restores every clock field to its header default, so nothing from an earlier run carries over.
 */
#include "engine/core/Time.h"

namespace engine {

void Time::reset() {
    timeScale = 1.0f;
    fixedDeltaTime = 0.02f;
    maximumDeltaTime = 1.0f / 3;
    deltaTime = 0;
    unscaledDeltaTime = 0;
    time = 0;
    fixedTime = 0;
    unscaledTime = 0;
    realtimeSinceStartup = 0;
    frameCount = 0;
    inFixedStep = false;
}

}  // namespace engine
