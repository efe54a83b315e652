#pragma once
// The frame clock. Read anywhere; written only by the App (and by game code for timeScale and
// fixedDeltaTime, which are settings).
#include <cstdint>

namespace engine {

struct Time {
    static inline float timeScale = 1.0f;             // >= 0; 0 stops fixed steps and scaled waits
    static inline float fixedDeltaTime = 0.02f;       // (s) physics step length, settable at run time
    static inline float maximumDeltaTime = 1.0f / 3;  // (s) cap on the scaled frame time (catch-up)
    static inline float deltaTime = 0;                // (s) scaled; the step length inside fixed updates
    static inline float unscaledDeltaTime = 0;        // (s)
    static inline double time = 0;                    // (s) scaled clock
    static inline double fixedTime = 0;               // (s) scaled time of the last fixed step
    static inline double unscaledTime = 0;            // (s)
    static inline double realtimeSinceStartup = 0;    // (s)
    static inline int64_t frameCount = 0;
    static inline bool inFixedStep = false;

    static void reset();  // back to defaults; the App does this when it starts
};

}  // namespace engine
